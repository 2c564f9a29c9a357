#include "App/Recommendations/CommandRow.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/CommandText.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Support.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quill {

namespace {

std::chrono::milliseconds copiedShownFor{1500};

CommandRow::CopiedWait& copiedWait() {
    static CommandRow::CopiedWait wait;
    return wait;
}

// The command bar: a rounded, lightly filled rectangle behind the command and its buttons.
class CommandBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = foregroundColor(Foreground::quaternary, palette());
        fill.setAlphaF(fill.alphaF() * 0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

HoverIconButton* makeIconButton(QWidget* parent, const QString& symbol, const QString& label,
                                const QString& help) {
    auto* button = new HoverIconButton(symbol, 12, QFont::Normal, parent);
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolTip(help);
    return button;
}

} // namespace

void CommandRow::setCopiedInterval(std::chrono::milliseconds interval) {
    copiedShownFor = interval;
}
std::chrono::milliseconds CommandRow::copiedInterval() {
    return copiedShownFor;
}

void CommandRow::setCopiedWait(CopiedWait wait) {
    copiedWait() = std::move(wait);
}

CommandRow::CommandRow(AppModel* model, Rule::Command command, QWidget* parent)
    : QWidget(parent), model_(model), command_(std::move(command)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto* bar = new CommandBar(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);

    text_ = new CommandText(QString::fromStdString(command_.command), bar);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    row->addWidget(text_, 1, Qt::AlignTop);

    copyButton_ = makeIconButton(bar, QStringLiteral("doc.on.doc"), tr("Copy"),
                                 tr("Copy the command to paste it into a terminal"));
    connect(copyButton_, &HoverIconButton::clicked, this, &CommandRow::copy);
    row->addWidget(copyButton_, 0, Qt::AlignTop);

    if (command_.isRunnable()) {
        runButton_ =
            makeIconButton(bar, QStringLiteral("play"), tr("Run…"),
                           tr("Run the command here; Quillstead asks first and shows what it prints"));
        connect(runButton_, &HoverIconButton::clicked, this, &CommandRow::run);
        row->addWidget(runButton_, 0, Qt::AlignTop);
    }
    column->addWidget(bar);

    explanation_ = wrappedLabel(QString::fromStdString(command_.explanation), this);
    explanation_->setForegroundRole(QPalette::PlaceholderText);
    QFont small = explanation_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    explanation_->setFont(small);
    column->addWidget(explanation_);
}

void CommandRow::copy() {
    model_->desktop().copyText(QString::fromStdString(command_.command));
    setCopied(true);
    // Each press runs its own wait and nothing cancels it, so a second press never extends the first.
    if (copiedWait())
        copiedWait()(this, copiedShownFor, [row = QPointer<CommandRow>(this)] {
            if (row) row->setCopied(false);
        });
    else
        QTimer::singleShot(copiedShownFor, this, [this] { setCopied(false); });
}

QString CommandRow::explanationText() const {
    return explanation_->text();
}

void CommandRow::run() {
    model_->setCommandToRun(PendingCommand{QUuid::createUuid(), command_});
}

void CommandRow::setCopied(bool value) {
    if (copied_ == value) return;
    copied_ = value;
    const QString label = value ? tr("Copied") : tr("Copy");
    copyButton_->setSymbol(value ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    copyButton_->setText(label);
    copyButton_->setAccessibleName(label);
    emit copiedChanged(value);
}

} // namespace quill
