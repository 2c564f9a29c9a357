#include "App/MainWindow/NoticeBanner.h"

#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

namespace quill {

std::vector<Notice> mainWindowNotices(const ScanStatistics& statistics, const QSet<QString>& dismissed,
                                      bool scannedWithFullDiskAccess) {
    std::vector<Notice> notices;
    const QString stopped = QStringLiteral("stopped"), unreadable = QStringLiteral("unreadable");
    if (statistics.wasCancelled && !dismissed.contains(stopped))
        notices.push_back({stopped, QStringLiteral("stop.circle"), NamedColor::yellow,
                           NoticeBanner::tr("The scan was stopped early. Folders it hadn't reached yet are "
                                            "missing, so all sizes are too small."),
                           NoticeBanner::tr("Scan Again"), Notice::Action::scanAgain});
    if (statistics.unreadableDirectories > 0 && !scannedWithFullDiskAccess &&
        !dismissed.contains(unreadable)) {
        const QString count = QLocale().toString(qlonglong(statistics.unreadableDirectories));
        // Whether we run as root never changes while we run, so there is one form; a new scan
        // still helps once the folders' permissions have changed.
        notices.push_back(
            {unreadable, QStringLiteral("lock.shield"), NamedColor::orange,
             NoticeBanner::tr("%1 folders couldn't be read, so their size is missing. Your user has "
                              "no permission to read them.")
                 .arg(count),
             NoticeBanner::tr("Scan Again"), Notice::Action::scanAgain});
    }
    return notices;
}

NoticeBanner::NoticeBanner(const QString& symbol, NamedColor tint, const QString& message,
                           const QString& buttonTitle, std::function<void()> action,
                           std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    symbolLabel_ = new QLabel(this);
    updateSymbol();
    row->addWidget(symbolLabel_, 0, Qt::AlignVCenter);

    message_ = new QLabel(message, this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setMaximumHeight(message_->fontMetrics().lineSpacing() * 2 + 2);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(message_, 1, Qt::AlignVCenter);

    if (!buttonTitle.isEmpty()) {
        button_ = new QPushButton(escapedMnemonic(buttonTitle), this);
        button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(button_, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }

    dismissButton_ = new HoverIconButton(QStringLiteral("xmark"), 10, QFont::Bold, this);
    dismissButton_->setAccessibleName(tr("Dismiss"));
    dismissButton_->setToolTip(tr("Hide this notice for the current result"));
    connect(dismissButton_, &HoverIconButton::clicked, this, [dismiss] {
        if (dismiss) dismiss();
    });
    row->addWidget(dismissButton_, 0, Qt::AlignVCenter);
}

QString NoticeBanner::message() const {
    return message_->text();
}

void NoticeBanner::updateSymbol() {
    symbolLabel_->setPixmap(symbolIcon(symbol_, namedColor(tint_, palette())).pixmap(16, 16));
}

void NoticeBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

void NoticeBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = namedColor(tint_, palette());
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), fill);
}

} // namespace quill
