#pragma once

#include "App/Model/AppModel.h"
#include "ScanCore/FileTree.h"
#include "ScanCore/FileTypeStatistics.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapStyle.h"

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <optional>
class QVariantAnimation;

namespace quill {

// What the main window hands the canvas on every change of the model.
struct TreemapInputs {
    std::optional<FileTree> tree;
    std::shared_ptr<const FileTypeStatistics> types;
    int64_t scanID = 0;
    int64_t revision = 0;
    NodeId root = 0;
    std::optional<NodeId> selection;
    std::optional<int64_t> highlightedType;
    bool classicStyle = false;
};
// The canvas's inputs as the model has them now, drawn in the given look.
TreemapInputs treemapInputs(const AppModel& model, bool classicStyle);

// One finished render: the layout at the render's pixel size and its picture (absent when the
// engine drew nothing). Handed whole from the worker to the canvas and never changed after.
struct RenderedTreemap {
    TreemapLayout layout;
    std::optional<QImage> image;
};

// How a render of the canvas is made, from its look and its display scale.
struct TreemapRenderSetup {
    TreemapLayout::Parameters parameters;
    TreemapStyle style;
};
TreemapRenderSetup treemapRenderSetup(bool classicStyle, double scale,
                                      std::optional<int64_t> highlightedType);
// Bounds in points times the scale, each side rounded halves away from zero.
Size treemapPixelSize(QSizeF bounds, double scale);

// The tooltip box beside the pointer: 14 right and 18 down, flipped to the other side with a
// gap of 10 where it would come nearer than 4 to the right or bottom edge, never nearer than 4
// to the left and top edges.
QPointF treemapTooltipOrigin(QPointF pointer, QSizeF box, QSizeF bounds);

// The rect into which the old picture is drawn at the end of a zoom; none when the two roots
// are not on one line of ancestry or the cell is not found (no animation then).
std::optional<QRectF> zoomTransitionTarget(const FileTree& tree, NodeId oldRoot,
                                           const TreemapLayout& oldLayout, NodeId newRoot,
                                           const TreemapLayout& newLayout, QSizeF bounds);

// The treemap canvas: keeps one picture of the zoom root, renders a new one on a worker when
// its inputs need it (only resizes wait 50 ms), draws the picture stretched over its bounds and
// carries the zoom animation, the hover and selection outlines, the tooltip and all input.
class TreemapView : public QWidget {
    Q_OBJECT

  public:
    explicit TreemapView(AppModel* model, QWidget* parent = nullptr);
    ~TreemapView() override;

    // Takes new inputs and decides whether they need a new picture.
    void setInputs(TreemapInputs inputs);
    // Starts a render of the current inputs; debounced renders wait 50 ms for a quieter moment.
    void scheduleRender(bool debounce);

    const RenderedTreemap* rendered() const { return rendered_.get(); }
    bool hasPendingZoom() const { return pendingZoom_.has_value(); }
    bool isAnimating() const { return transition_.has_value(); }
    std::optional<NodeId> hovered() const { return hovered_; }
    bool hoverIsAggregate() const { return hoverIsAggregate_; }
    // The renders handed to a worker so far, and the pictures stored from them.
    int64_t rendersStarted() const { return rendersStarted_; }
    int64_t picturesStored() const { return picturesStored_; }
    // Maps between view points and the stored picture's layout pixels.
    Point layoutPoint(QPointF viewPoint) const;
    QRectF viewRect(const Rect& layoutRect) const;
    // The tooltip's texts for the hovered cell: title and details.
    std::pair<QString, QString> tooltipTexts() const;
    // The last context menu opened on the canvas while it is open.
    QMenu* openMenu() const { return menu_; }

  signals:
    void pictureStored();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct PendingZoom {
        QImage image;
        TreemapLayout layout;
        NodeId oldRoot = 0;
    };
    struct Transition {
        QImage image;
        QRectF from;
        QRectF to;
    };
    struct RenderJob;

    double scale() const;
    void startRender(std::shared_ptr<const RenderJob> job);
    void storeResult(std::shared_ptr<RenderedTreemap> result, const FileTree& tree);
    void startZoomTransition(const RenderedTreemap& result, const FileTree& tree);
    void zoomIn(QPointF viewPoint);
    void magnify(double delta, QPointF viewPoint);
    void smartMagnify(QPointF viewPoint);
    // The tooltip of one hovered cell, measured once: its texts ready to draw and its box size.
    struct TooltipLayout {
        NodeId node = -1;
        bool aggregate = false;
        int64_t scanID = -1;
        int64_t revision = -1;
        std::vector<QStaticText> titleLines;
        double titleLineHeight = 0;
        double titleHeight = 0;
        QStaticText details;
        QSizeF box;
        QRectF at; // the box beside the pointer
    };
    std::optional<QRectF> hoverOutlineRect() const;
    std::optional<TooltipLayout> tooltipLayout() const;
    // Where the hover outline and the tooltip are drawn now.
    QRegion hoverRegion() const;
    void drawHoverOutline(QPainter& painter) const;
    void drawSelectionOutline(QPainter& painter) const;
    void drawHoverTooltip(QPainter& painter) const;
    void drawPlaceholder(QPainter& painter) const;

    AppModel* model_;
    std::optional<FileTree> tree_;
    std::shared_ptr<const FileTypeStatistics> types_;
    int64_t scanID_ = -1;
    int64_t revision_ = -1;
    NodeId root_ = 0;
    std::optional<NodeId> selection_;
    std::optional<int64_t> highlightedType_;
    bool classicStyle_ = false;
    std::shared_ptr<const RenderedTreemap> rendered_;
    // Counted up by every render that is started; a result of an older count is dropped.
    uint64_t renderGeneration_ = 0;
    QTimer debounce_;
    std::shared_ptr<const RenderJob> waitingJob_;
    std::optional<NodeId> hovered_;
    std::optional<QPointF> hoverPoint_;
    QRegion hoverRegion_; // what the last hover repaint covered
    mutable std::optional<TooltipLayout> tooltip_;
    bool hoverIsAggregate_ = false;
    double magnification_ = 0;
    std::optional<PendingZoom> pendingZoom_;
    std::optional<Transition> transition_;
    QVariantAnimation* animation_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QWindow> watchedWindow_;
    int64_t rendersStarted_ = 0;
    int64_t picturesStored_ = 0;
};

} // namespace quill
