#include "App/Sheets/BasketRow.h"

#include "App/Sheets/SheetStyle.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Support.h"
#include "Platform/Utf8.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

namespace {

QString shown(const std::string& bytes) {
    return QString::fromStdString(repairUtf8(bytes));
}

QToolButton* segment(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

std::optional<QString> BasketRow::ruleNote(const CleanupItem& item, const KnowledgeReport* report,
                                           const FileTree& tree) {
    if (!item.safety || *item.safety < Safety::caution || !report) return std::nullopt;
    auto covering = report->findingCovering(item.node, tree);
    if (!covering) return std::nullopt;
    std::optional<std::string> advice = covering->finding->advice();
    return shown(advice ? *advice : covering->finding->summary());
}

BasketRow::BasketRow(AppModel* model, const CleanupItem& item, const FileTree& tree, QWidget* parent)
    : QWidget(parent), model_(model), item_(item) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);

    icon_ = new QLabel(this);
    icon_->setFixedSize(16, 16);
    row->addWidget(icon_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    title_ = new ElidedLabel({}, this);
    title_->setElideMode(Qt::ElideRight);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(title_);
    badge_ = new SafetyBadge(Safety::safe, this);
    titleLine->addWidget(badge_);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    path_ = new ElidedLabel({}, this);
    path_->setObjectName("path");
    texts->addWidget(path_);
    note_ = plainLabel({}, this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    size_ = plainLabel({}, this);
    row->addWidget(size_);

    // How the item goes, in a frame 110 wide at the trailing edge.
    auto* method = new QWidget(this);
    method->setFixedWidth(110);
    auto* methodLayout = new QHBoxLayout(method);
    methodLayout->setContentsMargins(0, 0, 0, 0);
    methodLayout->addStretch(1);
    picker_ = new QWidget(method);
    picker_->setAccessibleName(tr("Method"));
    picker_->setToolTip(tr("Trash can be undone. Delete frees the space at once."));
    auto* segments = new QHBoxLayout(picker_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    trashSegment_ = segment(tr("Trash"), picker_);
    deleteSegment_ = segment(tr("Delete"), picker_);
    segments->addWidget(trashSegment_);
    segments->addWidget(deleteSegment_);
    auto* group = new QButtonGroup(picker_);
    group->setExclusive(true);
    group->addButton(trashSegment_);
    group->addButton(deleteSegment_);
    methodLayout->addWidget(picker_);
    trashOnly_ = plainLabel(tr("Trash"), method);
    trashOnly_->setToolTip(
        tr("Only items that rebuild by themselves can be deleted immediately; this one stays recoverable."));
    methodLayout->addWidget(trashOnly_);
    row->addWidget(method);
    connect(trashSegment_, &QToolButton::clicked, this,
            [this] { model_->setRemovalMethod(RemovalMethod::trash, item_.node); });
    connect(deleteSegment_, &QToolButton::clicked, this,
            [this] { model_->setRemovalMethod(RemovalMethod::delete_, item_.node); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    finderButton_ = new HoverIconButton("magnifyingglass", 12, QFont::Normal, this);
    removeButton_ = new HoverIconButton("xmark", 10, QFont::Bold, this);
    removeButton_->setAccessibleName(tr("Remove from Clean Up"));
    removeButton_->setToolTip(tr("Keep this item"));
    buttons->addWidget(finderButton_);
    buttons->addWidget(removeButton_);
    row->addLayout(buttons);
    connect(finderButton_, &HoverIconButton::clicked, this, [this] { model_->revealInFinder(item_.node); });
    connect(removeButton_, &HoverIconButton::clicked, this, [this] { model_->removeFromBasket(item_.node); });

    item_.path.clear(); // so setItem fills everything
    setItem(item, tree);
    restyle();
}

void BasketRow::setItem(const CleanupItem& item, const FileTree& tree) {
    const bool same = item == item_;
    item_ = item;
    isFolder_ = item.node >= 0 && item.node < tree.nodeCount() && tree.kind(item.node) == NodeKind::directory;
    if (!same) {
        icon_->setPixmap(nodeIcon(tree, item.node, 16));
        title_->setText(shown(item.title));
        path_->setText(shown(item.path));
        size_->setText(formatByteCount(item.size));
        badge_->setVisible(item.safety.has_value());
        if (item.safety) badge_->setSafety(*item.safety);
    }
    std::optional<QString> note = ruleNote(item, model_->knowledge().get(), tree);
    note_->setVisible(note.has_value());
    note_->setText(note.value_or(QString()));

    picker_->setVisible(item.allowsDelete());
    trashOnly_->setVisible(!item.allowsDelete());
    trashSegment_->setChecked(item.method == RemovalMethod::trash);
    deleteSegment_->setChecked(item.method == RemovalMethod::delete_);
    paintSegments();

    finderButton_->setSymbol(isFolder_ ? "folder" : "magnifyingglass");
    finderButton_->setAccessibleName(isFolder_ ? tr("Open in File Manager") : tr("Show in File Manager"));
    finderButton_->setToolTip(isFolder_ ? tr("Open this folder in the file manager to check what's inside")
                                        : tr("Show this file in the file manager"));
}

void BasketRow::fillContextMenu(QMenu& menu) {
    const NodeId node = item_.node;
    AppModel* model = model_;
    if (isFolder_)
        menu.addAction(tr("Open in File Manager"), model, [model, node] { model->revealInFinder(node); });
    menu.addAction(tr("Show in File Manager"), model, [model, node] { model->showInFinder(node); });
    menu.addAction(tr("Preview"), model, [model, node] { model->toggleQuickLook(node); });
    menu.addAction(tr("Copy Path"), model, [model, node] { model->copyPath(node); });
    menu.addSeparator();
    menu.addAction(tr("Remove from Clean Up"), model, [model, node] { model->removeFromBasket(node); });
}

void BasketRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillContextMenu(menu);
    menu.exec(event->globalPos());
}

void BasketRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = foregroundColor(Foreground::quaternary, palette());
    fill.setAlphaF(fill.alphaF() * 0.35f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

void BasketRow::paintSegments() {
    // The chosen segment in the accent colour, so it reads the same in light and dark.
    for (QToolButton* segment : {trashSegment_, deleteSegment_}) {
        QPalette colors = palette();
        if (segment->isChecked()) {
            colors.setColor(QPalette::Button, colors.color(QPalette::Highlight));
            colors.setColor(QPalette::ButtonText, colors.color(QPalette::HighlightedText));
        }
        segment->setPalette(colors);
    }
}

void BasketRow::restyle() {
    paintSegments();
    const QColor secondary = foregroundColor(Foreground::secondary, palette());
    path_->setFont(sheetCaptionFont(font()));
    note_->setFont(sheetCaptionFont(font()));
    note_->setMaximumHeight(QFontMetrics(note_->font()).lineSpacing() * 2 + 2);
    trashOnly_->setFont(sheetCalloutFont(font()));
    for (QWidget* label : std::initializer_list<QWidget*>{path_, note_, size_, trashOnly_})
        setTextColor(label, secondary);
}

void BasketRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

} // namespace quill
