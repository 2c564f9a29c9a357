#include "App/Sheets/ResultRow.h"

#include "App/Sheets/SheetStyle.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "Platform/Utf8.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

using Kind = CleanupOutcome::Kind;

QString ResultRow::detailText(const CleanupResult& result) {
    QString reason = QString::fromStdString(result.outcome.reason());
    switch (result.outcome.kind()) {
    case Kind::trashed:
        return tr("Moved to the Trash");
    case Kind::deleted:
        return tr("Deleted");
    case Kind::failed:
        return reason;
    case Kind::needsAdministrator:
        // A system error text has no full stop of its own, and another sentence follows.
        if (!reason.isEmpty() && !QString(".!?").contains(reason.back())) reason += '.';
        return result.item.allowsDelete() ? tr("%1 It needs administrator rights.").arg(reason)
                                          : tr("%1 Your user isn't allowed to move it; its owner or an "
                                               "administrator can remove it.")
                                                .arg(reason);
    }
    return reason;
}

bool ResultRow::offersRetry(const CleanupResult& result) {
    return result.outcome.kind() == Kind::needsAdministrator && result.item.allowsDelete();
}

ResultRow::ResultRow(const CleanupResult& result, std::function<void()> retryAsAdministrator, QWidget* parent)
    : QWidget(parent), result_(result) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);

    symbol_ = new QLabel(this);
    row->addWidget(symbol_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(QString::fromStdString(repairUtf8(result.item.title)), this);
    title_->setElideMode(Qt::ElideRight);
    texts->addWidget(title_);
    // Items of one name (three node_modules) are told apart by their paths.
    path_ = new ElidedLabel(QString::fromStdString(repairUtf8(result.item.path)), this);
    path_->setObjectName("path");
    texts->addWidget(path_);
    detail_ = plainLabel(detailText(result), this);
    detail_->setObjectName("detail");
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    // What is left of an item that went only in part.
    size_ =
        plainLabel(formatByteCount(result.item.size - std::min(result.freedBytes, result.item.size)), this);
    row->addWidget(size_, 0, Qt::AlignTop);

    if (offersRetry(result)) {
        retry_ = new QPushButton(tr("Delete as Administrator\u2026"), this);
        retry_->setAutoDefault(false);
        connect(retry_, &QPushButton::clicked, this, [retry = std::move(retryAsAdministrator)] {
            if (retry) retry();
        });
        row->addWidget(retry_, 0, Qt::AlignTop);
    }
    restyle();
}

void ResultRow::setRetryEnabled(bool enabled) {
    if (retry_) retry_->setEnabled(enabled);
}

void ResultRow::restyle() {
    const QPalette& colors = palette();
    const QColor secondary = foregroundColor(Foreground::secondary, colors);
    switch (result_.outcome.kind()) {
    case Kind::needsAdministrator:
        setSymbol(symbol_, "lock.circle.fill", namedColor(NamedColor::orange, colors));
        break;
    case Kind::failed:
        setSymbol(symbol_, "xmark.circle.fill", namedColor(NamedColor::red, colors));
        break;
    case Kind::trashed:
    case Kind::deleted:
        setSymbol(symbol_, "checkmark.circle.fill", namedColor(NamedColor::green, colors));
        break;
    }
    path_->setFont(sheetCaptionFont(font()));
    setTextColor(path_, secondary);
    detail_->setFont(sheetCaptionFont(font()));
    detail_->setMaximumHeight(QFontMetrics(detail_->font()).lineSpacing() * 3 + 2);
    setTextColor(detail_, secondary);
    setTextColor(size_, secondary);
}

void ResultRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

} // namespace quill
