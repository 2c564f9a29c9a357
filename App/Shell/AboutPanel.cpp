#include "App/Shell/AboutPanel.h"

#include "App/Shell/AppIcon.h"
#include "App/Shell/WebLinks.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quill {

AboutCredits aboutCredits() {
    AboutCredits credits;
    credits.firstLine = AboutPanel::tr("Everything stays on this computer: no uploads, no tracking.");
    credits.lead = AboutPanel::tr("Quillstead is free. If it saved you some space, buy me a coffee at") +
                   QLatin1Char(' ');
    credits.link = donationURL();
    credits.linkText = linkDisplayText(credits.link);
    credits.end = QStringLiteral(".");
    return credits;
}

namespace {

// A plain-text label that opens an address when clicked.
class LinkLabel : public QLabel {
  public:
    LinkLabel(const QString& text, std::function<void()> open, QWidget* parent)
        : QLabel(parent), open_(std::move(open)) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setCursor(Qt::PointingHandCursor);
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setTextColor(this, [](const QPalette& palette) { return palette.color(QPalette::Link); });
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)
            open_();
        else
            QLabel::keyPressEvent(event);
    }

  private:
    std::function<void()> open_;
};

QLabel* centred(const QString& text, QWidget* parent) {
    QLabel* label = wrappedLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AboutPanel::AboutPanel(std::function<void(const QUrl&)> openAddress, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Quillstead"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(6);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setPixmap(quillsteadIcon().pixmap(72, 72));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* name = centred(tr("Quillstead"), this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    column->addWidget(name);
    column->addWidget(centred(tr("Version %1").arg(QStringLiteral(QUILLSTEAD_VERSION)), this));
    column->addSpacing(8);

    const AboutCredits credits = aboutCredits();
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    QLabel* first = centred(credits.firstLine, this);
    QLabel* lead = centred(credits.lead.trimmed(), this);
    for (QLabel* label : {first, lead}) {
        label->setFont(small);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setFixedWidth(300);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    auto* linkLine = new QHBoxLayout();
    linkLine->setSpacing(0);
    linkLine->addStretch(1);
    auto* link = new LinkLabel(
        credits.linkText, [openAddress, url = credits.link] { openAddress(url); }, this);
    link->setObjectName("donationLink");
    link->setFont([&] {
        QFont f = small;
        f.setUnderline(true);
        return f;
    }());
    linkLine->addWidget(link);
    QLabel* end = centred(credits.end, this);
    end->setFont(small);
    end->setForegroundRole(QPalette::PlaceholderText);
    linkLine->addWidget(end);
    linkLine->addStretch(1);
    column->addLayout(linkLine);
}

} // namespace quill
