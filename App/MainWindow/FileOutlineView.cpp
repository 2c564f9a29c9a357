/*
 * Shows the scanned nodes as a tree with hand-painted name and share cells, and keeps its selected
 * row in step with the AppModel's selection. FileOutlineModel supplies rows through item roles,
 * the delegate paints them, and the tree turns keys and clicks into calls on AppModel. A row the
 * user picks goes out through selectionFromView; a selection made elsewhere comes in through
 * revealSelection, which opens the folders above it. revealing_ and modelChanging_ mute the
 * outgoing path while the view moves the selection itself, and pendingReveal_ marks a reveal that
 * waits for rows.
 */
#include "App/MainWindow/FileOutlineView.h"

#include "App/MainWindow/NodeContextMenu.h"
#include "App/Model/Settings.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace quill {

namespace {

constexpr int iconSize = 16;
constexpr int badgeSize = 12;
constexpr qreal barHeight = 6;
const QString columnsKey = QStringLiteral("FileOutline");

struct ColumnSize {
    int width;
    int minimum;
};
// Indexed by the model's column number, not by the position on screen, so the order has to follow
// FileOutlineModel's columns. A missing entry would read as zero for both values.
constexpr ColumnSize columnSizes[FileOutlineModel::columnTotal] = {
    {260, 120}, {80, 50}, {100, 50}, {70, 50}, {90, 50}};

bool isSelected(const QStyleOptionViewItem& option) {
    return option.state.testFlag(QStyle::State_Selected);
}

QColor textColor(const QStyleOptionViewItem& option) {
    return option.palette.color(isSelected(option) ? QPalette::HighlightedText : QPalette::Text);
}

} // namespace

// ---- delegate -------------------------------------------------------------------------------

qreal FileOutlineDelegate::shareTextWidth(const QFontMetricsF& metrics) {
    return std::ceil(metrics.horizontalAdvance(FileOutlineModel::shareText(1.0)));
}

QRectF FileOutlineDelegate::shareTrack(const QRectF& cell, const QFontMetricsF& metrics) {
    // The 4 is an inset of 2 at each edge, the 8 the gap between bar and text. In a cell 90 wide
    // with 40 for the text the track is 38 long, from 2 to 40, and the text runs from 48 to 88.
    // With no room left the length is 0 and paintShare leaves the bar out.
    const qreal length = std::max<qreal>(0, cell.width() - shareTextWidth(metrics) - 8 - 4);
    return {cell.left() + 2, cell.top() + (cell.height() - barHeight) * 0.5, length, barHeight};
}

QColor FileOutlineDelegate::shareFillColor(const QPalette& palette) {
    return namedColor(NamedColor::blue, palette);
}

FileOutlineDelegate::NameLayout FileOutlineDelegate::nameLayout(const QRect& cell,
                                                                const QFontMetrics& metrics,
                                                                const QString& text, bool hasBadge) {
    NameLayout layout;
    layout.icon = QRect(cell.left() + 2, cell.top() + (cell.height() - iconSize) / 2, iconSize, iconSize);
    const int textLeft = layout.icon.right() + 1 + 5;
    // In a cell from 0 to 260 the icon covers 2 to 18 and the name starts at 23, which leaves 235
    // up to the right margin of 2. A badge and its gap take 16 of that, so the name gets 219 and
    // the badge ends at 258 at the latest.
    const int room = std::max(0, cell.right() + 1 - 2 - textLeft - (hasBadge ? 4 + badgeSize : 0));
    layout.shownText = metrics.elidedText(text, Qt::ElideMiddle, room);
    const int textWidth = std::min(room, metrics.horizontalAdvance(layout.shownText));
    layout.text = QRect(textLeft, cell.top(), room, cell.height());
    if (hasBadge)
        layout.badge = QRect(textLeft + textWidth + 4, cell.top() + (cell.height() - badgeSize) / 2,
                             badgeSize, badgeSize);
    return layout;
}

// Rows are at least 20 high, which leaves 2 above and below the icon. The tree uses uniform row
// heights, so one row's hint serves for the others.
QSize FileOutlineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), iconSize + 4));
    return size;
}

void FileOutlineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (index.column() == FileOutlineModel::nameColumn) return paintName(painter, option, index);
    if (index.column() == FileOutlineModel::shareColumn) return paintShare(painter, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The base paint fills its own copy from the index again, so what is changed here has to be
    // something that step leaves alone: the elide mode, which replaces the tree's middle cut, and
    // the rectangle.
    opt.textElideMode = Qt::ElideRight;
    opt.rect.adjust(2, 0, -2, 0);
    QStyledItemDelegate::paint(painter, opt, index);
}

void FileOutlineDelegate::paintName(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QRect cell = option.rect;
    const bool inCleanup = index.data(FileOutlineModel::InCleanupRole).toBool();
    const QString badge = index.data(FileOutlineModel::BadgeSymbolRole).toString();
    QFont font = opt.font;
    if (inCleanup) font.setStrikeOut(true);
    const NameLayout layout = nameLayout(cell, QFontMetrics(font), text, !badge.isEmpty());
    painter->save();
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!icon.isNull()) {
        painter->setOpacity(inCleanup ? 0.5 : 1.0);
        painter->drawPixmap(layout.icon, icon);
        painter->setOpacity(1.0);
    }
    if (!badge.isEmpty()) {
        const QColor tint = index.data(FileOutlineModel::BadgeColorRole).value<QColor>();
        painter->drawPixmap(layout.badge, symbolIcon(badge, tint).pixmap(badgeSize, badgeSize));
    }
    painter->setFont(font);
    // On a selected row the model's colour gives way to the palette's highlighted text, which is
    // meant to be read on the selection. Without a colour from the model the palette's text colour
    // stays.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QColor color = textColor(opt);
    if (!isSelected(opt) && foreground.canConvert<QColor>()) color = foreground.value<QColor>();
    painter->setPen(color);
    painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter, layout.shownText);
    painter->restore();
}

void FileOutlineDelegate::paintShare(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The clamp keeps the fill inside its track: 0.25 of a track of 38 fills 9.5. shareText
    // further down gets the value as it came.
    const double share = std::clamp(index.data(FileOutlineModel::ShareRole).toDouble(), 0.0, 1.0);
    const QFontMetricsF metrics(opt.font);
    const QRectF cell = option.rect;
    const QRectF track = shareTrack(cell, metrics);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (track.width() > 0) {
        QColor trackColor = foregroundColor(Foreground::quaternary, opt.palette);
        if (isSelected(opt)) {
            trackColor = textColor(opt);
            trackColor.setAlphaF(0.2);
        }
        painter->setBrush(trackColor);
        painter->drawRoundedRect(track, 3, 3);
        const qreal fill = track.width() * share;
        if (fill > 0) {
            // The accent, not the selection colour: some palettes select in grey.
            painter->setBrush(shareFillColor(opt.palette));
            painter->drawRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), 3, 3);
        }
    }
    painter->setFont(opt.font);
    painter->setPen(isSelected(opt) ? textColor(opt) : foregroundColor(Foreground::secondary, opt.palette));
    const QString text = FileOutlineModel::shareText(index.data(FileOutlineModel::ShareRole).toDouble());
    const QRectF textRect(cell.left(), cell.top(), cell.width() - 2, cell.height());
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

// No geometry is kept from painting, so nameLayout is asked again where the badge lies in this
// cell. Over the badge its own tip is shown, elsewhere the cell's. An empty tip hides one still on
// screen from another cell, and counts as handled too.
bool FileOutlineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || index.column() != FileOutlineModel::nameColumn)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    const bool hasBadge = !index.data(FileOutlineModel::BadgeSymbolRole).toString().isEmpty();
    if (hasBadge &&
        nameLayout(option.rect, QFontMetrics(option.font), index.data(Qt::DisplayRole).toString(), true)
            .badge.contains(event->pos()))
        tip = index.data(FileOutlineModel::BadgeToolTipRole).toString();
    else
        tip = index.data(FileOutlineModel::CellToolTipRole).toString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---- tree -----------------------------------------------------------------------------------

FileOutlineTree::FileOutlineTree(AppModel* model, QWidget* parent) : QTreeView(parent), model_(model) {}

void FileOutlineTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // With any modifier too, and never as type-to-select.
        model_->toggleQuickLook();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileOutlineTree::mousePressEvent(QMouseEvent* event) {
    // A click on empty space below the rows clears the selection, and with it the model's.
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid())
        selectionModel()->clearSelection();
    QTreeView::mousePressEvent(event);
}

void FileOutlineTree::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) return; // below the last row: no menu, the selection stays
    const NodeId node = static_cast<NodeId>(index.internalId());
    // The node is selected in the model, not in the tree, which follows through revealSelection as
    // it does for selections made elsewhere.
    model_->select(node);
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call; it deletes itself on closing,
    // or goes with the tree, its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillNodeContextMenu(*menu, *model_, node);
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? viewport()->mapToGlobal(visualRect(index).bottomLeft())
                          : event->globalPos();
    menu->popup(at);
}

void FileOutlineTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !model_->tree()) return;
    const NodeId node = static_cast<NodeId>(index.internalId());
    if (node >= model_->tree()->nodeCount()) return;
    if (model_->tree()->kind(node) == NodeKind::directory)
        model_->zoomTo(node);
    else
        model_->toggleQuickLook(node);
}

// ---- view -----------------------------------------------------------------------------------

FileOutlineView::FileOutlineView(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    outlineModel_ = new FileOutlineModel(model_, this);
    // Rows that go shift the view's current row to a neighbour: no choice of the user's, so
    // nothing the view selects meanwhile reaches the model, and the model's selection is shown
    // again once the view has settled. Connected before the view, so this runs first.
    auto changing = [this] { ++modelChanging_; };
    // The counter goes up at once but comes down only from the event loop, after the view has
    // moved its current row. It is no plain flag because removals can overlap: two in a row take
    // it to 2, the first timer brings it to 1 and does nothing more, and the second reaches 0 and
    // reveals the selection if the view has lost it.
    auto changed = [this] {
        QTimer::singleShot(0, this, [this] {
            if (--modelChanging_ == 0 && selectedNode() != model_->selection()) revealSelection();
        });
    };
    connect(outlineModel_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(outlineModel_, &QAbstractItemModel::rowsRemoved, this, changed);
    tree_ = new FileOutlineTree(model_, this);
    delegate_ = new FileOutlineDelegate(tree_);
    tree_->setItemDelegate(delegate_);
    tree_->setAlternatingRowColors(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setAllColumnsShowFocus(true);
    // Setting the model gives the header its sections and the tree its selection model, so the
    // widths, the saved state and the connection to selectionChanged have to come after it.
    tree_->setModel(outlineModel_);
    tree_->viewport()->installEventFilter(this);
    layout->addWidget(tree_);

    QHeaderView* header = tree_->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(50);
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    for (int column = 0; column < FileOutlineModel::columnTotal; ++column)
        header->resizeSection(column, columnSizes[column].width);
    // The default widths stay where nothing is saved yet. A saved state also carries resize modes
    // and the sort indicator, which is why both are set again after it is restored.
    const QByteArray saved = appSettings().value(columnsKey).toByteArray();
    if (!saved.isEmpty()) header->restoreState(saved);
    // Only the name column follows the width of the sidebar (fitNameColumn).
    header->setSectionResizeMode(FileOutlineModel::nameColumn, QHeaderView::Fixed);
    // Turning sorting on sorts at once by the indicator, so that is set first. The outline starts
    // by size, descending, whatever order was saved.
    header->setSortIndicator(FileOutlineModel::sizeColumn, Qt::DescendingOrder);
    tree_->setSortingEnabled(true);
    // The section is the logical column, so columnSizes still fits after columns are moved.
    // Raising a width to its minimum sends this signal again, now with the minimum itself, and
    // goes no deeper. The resize made by fitNameColumn comes back as the name column, which is
    // saved but not fitted again, so the two don't call each other without end.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
        if (section != FileOutlineModel::nameColumn && size < columnSizes[section].minimum)
            header->resizeSection(section, columnSizes[section].minimum);
        if (section != FileOutlineModel::nameColumn) fitNameColumn();
        saveColumns();
    });
    connect(header, &QHeaderView::sectionMoved, this, &FileOutlineView::saveColumns);

    // Node 0 is the root. A waiting reveal is dropped because the reload replaces its rows;
    // revealSelection then starts afresh from the model's selection.
    connect(outlineModel_, &FileOutlineModel::reloaded, this, [this] {
        pendingReveal_.reset();
        const QModelIndex root = outlineModel_->indexForNode(0);
        if (!root.isValid()) return;
        outlineModel_->loadFolder(0);
        tree_->expand(root);
        revealSelection();
    });
    // The root's rows may arrive after the reloaded handler has run, so it is expanded here as
    // well. A waiting reveal starts again from the top, passes the folders that are loaded by now
    // and may stop at the next one that isn't.
    connect(outlineModel_, &FileOutlineModel::folderLoaded, this, [this](NodeId folder) {
        if (folder == 0) tree_->expand(outlineModel_->indexForNode(0));
        if (pendingReveal_) revealSelection();
    });
    connect(outlineModel_, &FileOutlineModel::reordered, this, [this](bool bySort) {
        // A new sort keeps the selected row selected and brings it into view in its new place;
        // a removal leaves the scroll position alone.
        if (!bySort) return;
        const QModelIndex current = tree_->selectionModel()->selectedRows().value(0);
        if (current.isValid()) tree_->scrollTo(current);
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileOutlineView::selectionFromView);
    connect(model_, &AppModel::selectionChanged, this, &FileOutlineView::revealSelection);

    // For a tree that was there before these connections, the handler above has to be started by
    // hand.
    if (outlineModel_->shownTree()) emit outlineModel_->reloaded();
}

std::optional<NodeId> FileOutlineView::selectedNode() const {
    // A row counts as selected here when all its columns are, which SelectRows and the Rows flag
    // in revealSelection see to.
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return outlineModel_->nodeOf(rows.front());
}

void FileOutlineView::selectionFromView() {
    // Otherwise a step made by revealSelection, or the neighbour picked during a removal, would
    // pass for the user's choice and replace the model's selection.
    if (revealing_ || modelChanging_ > 0) return;
    const std::optional<NodeId> selected = selectedNode();
    if (selected != model_->selection()) model_->select(selected);
}

void FileOutlineView::revealSelection() {
    const FileTree* tree = outlineModel_->shownTree();
    if (!tree) return;
    const std::optional<NodeId> selection = model_->selection();
    const std::optional<NodeId> current = selectedNode();
    if (current && selection == current) {
        pendingReveal_.reset();
        return;
    }
    if (!selection) {
        pendingReveal_.reset();
        if (current) {
            revealing_ = true;
            tree_->selectionModel()->clearSelection();
            revealing_ = false;
        }
        return;
    }
    if (*selection < 0 || *selection >= tree->nodeCount() || tree->isRemoved(*selection)) return;
    revealing_ = true;
    const std::vector<NodeId> chain = tree->ancestors(*selection);
    // The chain's last entry is left out, as the folders above the node are what needs opening: of
    // three entries the first two are loaded and expanded. Written as i + 1 < size, the test also
    // holds for an empty chain, where size - 1 would wrap round.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        outlineModel_->loadFolder(chain[i]);
        if (!outlineModel_->isFolderLoaded(chain[i])) {
            // A large folder is still being put in order; carry on when its rows arrive.
            pendingReveal_ = selection;
            // The flag has to come down on this way out too, or the user's later selections would
            // not reach the model.
            revealing_ = false;
            return;
        }
        tree_->expand(outlineModel_->indexForNode(chain[i]));
    }
    pendingReveal_.reset();
    const QModelIndex index = outlineModel_->indexForNode(*selection);
    if (index.isValid()) {
        tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        tree_->scrollTo(index);
    }
    revealing_ = false;
}

void FileOutlineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitNameColumn();
}

void FileOutlineView::fitNameColumn() {
    QHeaderView* header = tree_->header();
    int others = 0;
    for (int column = 0; column < FileOutlineModel::columnTotal; ++column)
        if (column != FileOutlineModel::nameColumn && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    // The floor is the name's minimum less a scroll bar and the frame, which take room here that an
    // overlay scroller does not: so the outline never scrolls sideways at the default sidebar width.
    const int scrollBar = tree_->verticalScrollBar()->sizeHint().width();
    const int floor = columnSizes[FileOutlineModel::nameColumn].minimum - scrollBar - 2 * tree_->frameWidth();
    // With 340 for the other columns a viewport of 600 gives the name 260. One of 400 would leave
    // 60, so the floor steps in: with a minimum of 120, a scroll bar of 15 and a frame of 1 it is
    // 103, and the tree scrolls sideways.
    const int width = std::max(floor, tree_->viewport()->width() - others);
    if (header->sectionSize(FileOutlineModel::nameColumn) != width)
        header->resizeSection(FileOutlineModel::nameColumn, width);
}

bool FileOutlineView::eventFilter(QObject* watched, QEvent* event) {
    // The viewport narrows when the vertical scroll bar appears, which the view's own size
    // does not show.
    if (watched == tree_->viewport() && event->type() == QEvent::Resize) fitNameColumn();
    return QWidget::eventFilter(watched, event);
}

void FileOutlineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitNameColumn();
}

// Runs on each width change, so many times during a drag, and stores the whole header state that
// the constructor restores under the same key.
void FileOutlineView::saveColumns() {
    appSettings().setValue(columnsKey, tree_->header()->saveState());
}

} // namespace quill
