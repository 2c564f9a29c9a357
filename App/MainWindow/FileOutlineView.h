#pragma once

#include "App/MainWindow/FileOutlineModel.h"
#include "App/Model/AppModel.h"

#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <optional>

namespace quill {

// Paints the name cell (icon, name in its state's colour, the Clean Up strike-through and the
// badge) and the share cell (bar and percentage); the number cells are plain right-aligned text.
class FileOutlineDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The share cell's parts within a cell of that rectangle: the bar's track and the text's room.
    static QRectF shareTrack(const QRectF& cell, const QFontMetricsF& metrics);
    static qreal shareTextWidth(const QFontMetricsF& metrics);
    static QColor shareFillColor(const QPalette& palette);
    // The parts of a name cell: the icon, the name (cut in the middle when the cell is short) and
    // the badge 4 points after the name, the name giving way so the badge always fits.
    struct NameLayout {
        QRect icon, text, badge; // badge empty without one
        QString shownText;
    };
    static NameLayout nameLayout(const QRect& cell, const QFontMetrics& metrics, const QString& text,
                                 bool hasBadge);

  private:
    void paintName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintShare(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

// The outline's tree: Space previews, a right click selects its row and opens the node menu,
// a double click zooms the treemap into a folder or previews a file.
class FileOutlineTree : public QTreeView {
    Q_OBJECT

  public:
    FileOutlineTree(AppModel* model, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    AppModel* model_;
};

// The sidebar's folder list: the scanned tree in five sortable columns, following the model's
// selection and handing its own back.
class FileOutlineView : public QWidget {
    Q_OBJECT

  public:
    explicit FileOutlineView(AppModel* model, QWidget* parent = nullptr);

    FileOutlineTree* tree() const { return tree_; }
    FileOutlineModel* outlineModel() const { return outlineModel_; }
    // The node of the selected row, if any.
    std::optional<NodeId> selectedNode() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The name column takes what the other columns leave, down to its minimum: below that the
    // outline scrolls sideways instead of cutting every name.
    void fitNameColumn();
    void revealSelection();
    void selectionFromView();
    void saveColumns();

    AppModel* model_;
    FileOutlineModel* outlineModel_;
    FileOutlineTree* tree_;
    FileOutlineDelegate* delegate_;
    bool revealing_ = false;
    int modelChanging_ = 0;
    std::optional<NodeId> pendingReveal_;
};

} // namespace quill
