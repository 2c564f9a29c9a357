#include "App/MainWindow/TreemapView.h"

#include "App/MainWindow/NodeContextMenu.h"
#include "App/Model/Background.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapRenderer.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace quill {

namespace {

constexpr int debounceMilliseconds = 50;
constexpr int zoomMilliseconds = 280;
constexpr double pinchThreshold = 0.3;
// One notch of Ctrl+wheel is a little more than the pinch threshold, so it zooms one level.
constexpr double magnificationPerNotch = 0.35;
constexpr double tooltipTextWidth = 360;
constexpr double tooltipTitleHeight = 40;

QFont tooltipTitleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont tooltipDetailsFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

// The title wrapped within the tooltip's width, as many lines as fit its height, the last one
// cut with an ellipsis when text is left over.
struct WrappedTitle {
    QStringList lines;
    double width = 0;
    double height = 0;
};

WrappedTitle wrapTitle(const QString& title, const QFont& font) {
    WrappedTitle wrapped;
    QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();
    const int maximumLines = std::max(1, int(tooltipTitleHeight / lineHeight));
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(tooltipTextWidth);
        if (wrapped.lines.size() == maximumLines - 1) {
            const QString rest = title.mid(line.textStart());
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, tooltipTextWidth);
            wrapped.lines << shown;
            wrapped.width = std::max(wrapped.width, metrics.horizontalAdvance(shown));
            break;
        }
        const QString text = title.mid(line.textStart(), line.textLength());
        wrapped.lines << text;
        wrapped.width = std::max(wrapped.width, std::min(line.naturalTextWidth(), tooltipTextWidth));
    }
    layout.endLayout();
    wrapped.height = wrapped.lines.size() * lineHeight;
    return wrapped;
}

QRectF toQRect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

// What one render needs, copied when it is scheduled; later changes of the canvas never reach it.
struct TreemapView::RenderJob {
    uint64_t generation = 0;
    FileTree tree;
    NodeId root = 0;
    Size pixelSize;
    TreemapRenderSetup setup;
    std::shared_ptr<const FileTypeStatistics> types;
};

TreemapInputs treemapInputs(const AppModel& model, bool classicStyle) {
    TreemapInputs inputs;
    if (const FileTree* tree = model.tree()) inputs.tree = *tree;
    inputs.types = model.fileTypes();
    inputs.scanID = model.scanID();
    inputs.revision = model.treeRevision();
    inputs.root = model.treemapRoot();
    inputs.selection = model.selection();
    inputs.highlightedType = model.highlightedType();
    inputs.classicStyle = classicStyle;
    return inputs;
}

TreemapRenderSetup treemapRenderSetup(bool classicStyle, double scale,
                                      std::optional<int64_t> highlightedType) {
    TreemapRenderSetup setup;
    if (classicStyle) {
        setup.parameters = TreemapLayout::Parameters{};
        setup.style = TreemapStyle::classic();
    } else {
        setup.parameters = TreemapLayout::Parameters::framed(scale);
        setup.style = TreemapStyle::framed(scale);
    }
    setup.style.colors.highlightedType = highlightedType;
    return setup;
}

Size treemapPixelSize(QSizeF bounds, double scale) {
    return {std::round(bounds.width() * scale), std::round(bounds.height() * scale)};
}

QPointF treemapTooltipOrigin(QPointF pointer, QSizeF box, QSizeF bounds) {
    auto axis = [](double at, double boxSide, double boundsSide, double offset) {
        double start = at + offset;
        if (boundsSide - 4 < start + boxSide) start = at - boxSide - 10;
        return std::max(4.0, start);
    };
    return {axis(pointer.x(), box.width(), bounds.width(), 14),
            axis(pointer.y(), box.height(), bounds.height(), 18)};
}

std::optional<QRectF> zoomTransitionTarget(const FileTree& tree, NodeId oldRoot,
                                           const TreemapLayout& oldLayout, NodeId newRoot,
                                           const TreemapLayout& newLayout, QSizeF bounds) {
    const double w = bounds.width(), h = bounds.height();
    if (tree.isDescendant(newRoot, oldRoot)) {
        if (auto cell = oldLayout.rectOfNode(newRoot, tree)) {
            const Size old = oldLayout.size();
            if (old.width <= 0 || old.height <= 0) return std::nullopt;
            const QRectF c(cell->x * w / old.width, cell->y * h / old.height, cell->width * w / old.width,
                           cell->height * h / old.height);
            const double zx = w / std::max(1.0, c.width()), zy = h / std::max(1.0, c.height());
            return QRectF(-c.x() * zx, -c.y() * zy, w * zx, h * zy);
        }
        return std::nullopt;
    }
    if (tree.isDescendant(oldRoot, newRoot)) {
        if (auto cell = newLayout.rectOfNode(oldRoot, tree)) {
            const Size now = newLayout.size();
            if (now.width <= 0 || now.height <= 0) return std::nullopt;
            return QRectF(cell->x * w / now.width, cell->y * h / now.height, cell->width * w / now.width,
                          cell->height * h / now.height);
        }
    }
    return std::nullopt;
}

TreemapView::TreemapView(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMinimumSize(1, 1);
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceMilliseconds);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        auto job = std::move(waitingJob_);
        if (job && job->generation == renderGeneration_) startRender(std::move(job));
    });
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(zoomMilliseconds);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        transition_.reset();
        update();
    });
}

TreemapView::~TreemapView() = default;

void TreemapView::setInputs(TreemapInputs inputs) {
    bool render = false;
    if (inputs.scanID != scanID_) {
        rendered_.reset();
        pendingZoom_.reset();
        transition_.reset();
        animation_->stop();
        // Node ids of the old tree mean nothing in the new one.
        hovered_.reset();
        hoverPoint_.reset();
        hoverIsAggregate_ = false;
        hoverRegion_ = QRegion();
        render = true;
    } else if (inputs.revision != revision_ || inputs.root != root_) {
        render = true;
        if (inputs.root != root_ && rendered_ && rendered_->image)
            pendingZoom_ = PendingZoom{*rendered_->image, rendered_->layout, root_};
    } else {
        render = inputs.highlightedType != highlightedType_ || inputs.classicStyle != classicStyle_;
    }
    tree_ = std::move(inputs.tree);
    types_ = std::move(inputs.types);
    scanID_ = inputs.scanID;
    revision_ = inputs.revision;
    root_ = inputs.root;
    highlightedType_ = inputs.highlightedType;
    classicStyle_ = inputs.classicStyle;
    if (inputs.selection != selection_) {
        selection_ = inputs.selection;
        update();
    }
    if (render) scheduleRender(false);
}

double TreemapView::scale() const {
    if (const QWidget* top = window(); top && top->windowHandle())
        return top->windowHandle()->devicePixelRatio();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    return 2;
}

void TreemapView::scheduleRender(bool debounce) {
    // A canvas not yet shown has no real bounds; showing it renders.
    if (!tree_ || !types_ || !isVisible() || width() < 1 || height() < 1) return;
    const double s = scale();
    auto job = std::make_shared<RenderJob>();
    job->generation = ++renderGeneration_;
    job->tree = *tree_;
    job->root = root_;
    job->pixelSize = treemapPixelSize(QSizeF(size()), s);
    job->setup = treemapRenderSetup(classicStyle_, s, highlightedType_);
    job->types = types_;
    if (debounce) {
        waitingJob_ = std::move(job);
        debounce_.start();
        return;
    }
    debounce_.stop();
    waitingJob_.reset();
    startRender(std::move(job));
}

void TreemapView::startRender(std::shared_ptr<const RenderJob> job) {
    ++rendersStarted_;
    // The worker gets value copies only; a superseded render runs to its end and is dropped.
    runThen(
        *QThreadPool::globalInstance(), this,
        [job] {
            auto result = std::make_shared<RenderedTreemap>();
            result->layout = TreemapLayout(job->tree, job->root, job->setup.parameters, job->pixelSize);
            result->image = TreemapRenderer::render(result->layout, job->tree, *job->types, job->setup.style);
            // The screen's own format, so painting is a plain copy and not a conversion every time.
            if (result->image) result->image->convertTo(QImage::Format_RGB32);
            return result;
        },
        [this, generation = job->generation] {
            Q_ASSERT(generation <= renderGeneration_);
            return generation == renderGeneration_;
        },
        [this, job](std::shared_ptr<RenderedTreemap> result) { storeResult(std::move(result), job->tree); });
}

void TreemapView::storeResult(std::shared_ptr<RenderedTreemap> result, const FileTree& tree) {
    startZoomTransition(*result, tree);
    rendered_ = std::move(result);
    ++picturesStored_;
    update();
    emit pictureStored();
}

void TreemapView::startZoomTransition(const RenderedTreemap& result, const FileTree& tree) {
    if (!pendingZoom_) return;
    PendingZoom zoom = std::move(*pendingZoom_);
    pendingZoom_.reset();
    auto to = zoomTransitionTarget(tree, zoom.oldRoot, zoom.layout, root_, result.layout, QSizeF(size()));
    if (!to) return;
    transition_ = Transition{std::move(zoom.image), QRectF(rect()), *to};
    animation_->stop();
    animation_->start();
}

Point TreemapView::layoutPoint(QPointF viewPoint) const {
    if (!rendered_ || width() <= 0 || height() <= 0) return {viewPoint.x(), viewPoint.y()};
    const Size size = rendered_->layout.size();
    return {viewPoint.x() * size.width / width(), viewPoint.y() * size.height / height()};
}

QRectF TreemapView::viewRect(const Rect& r) const {
    if (!rendered_) return toQRect(r);
    const Size size = rendered_->layout.size();
    if (size.width <= 0 || size.height <= 0) return {};
    const double sx = width() / size.width, sy = height() / size.height;
    return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleRender(true);
}

bool TreemapView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // The first picture is drawn at once: nothing was resized that could still settle.
        scheduleRender(rendered_ != nullptr);
        // A move to a screen of another density renders at once at the new scale.
        if (QWindow* handle = window()->windowHandle(); handle && handle != watchedWindow_) {
            watchedWindow_ = handle;
            connect(handle, &QWindow::screenChanged, this, [this] { scheduleRender(false); });
        }
        break;
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            magnification_ = 0;
            break;
        case Qt::ZoomNativeGesture:
            magnify(gesture->value(), gesture->position());
            break;
        case Qt::SmartZoomNativeGesture:
            smartMagnify(gesture->position());
            break;
        default:
            break;
        }
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void TreemapView::zoomIn(QPointF viewPoint) {
    if (!rendered_ || !tree_) return;
    auto node = rendered_->layout.topLevelNodeAtPoint(layoutPoint(viewPoint));
    if (node && tree_->kind(*node) == NodeKind::directory) model_->zoomTo(*node);
}

void TreemapView::magnify(double delta, QPointF viewPoint) {
    magnification_ += delta;
    if (magnification_ > pinchThreshold) {
        magnification_ = 0;
        zoomIn(viewPoint);
    } else if (magnification_ < -pinchThreshold) {
        magnification_ = 0;
        model_->zoomOut();
    }
}

void TreemapView::smartMagnify(QPointF viewPoint) {
    const NodeId before = model_->treemapRoot();
    zoomIn(viewPoint);
    if (model_->treemapRoot() == before) model_->zoomOut();
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    switch (event->button()) {
    case Qt::LeftButton:
        if (rendered_) {
            if (auto node = rendered_->layout.nodeAtPoint(layoutPoint(event->position())))
                model_->select(*node);
        }
        break;
    case Qt::BackButton:
        model_->zoomOut();
        break;
    case Qt::ForwardButton:
        zoomIn(event->position());
        break;
    default:
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the second click of a left double click zooms; quick presses of other buttons
    // count as presses of their own.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    zoomIn(event->position());
    event->accept();
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    hoverPoint_ = event->position();
    std::optional<NodeId> node;
    if (rendered_) {
        const Point point = layoutPoint(event->position());
        hoverIsAggregate_ = rendered_->layout.kindAtPoint(point) == TreemapLayout::CellKind::aggregate;
        node = rendered_->layout.nodeAtPoint(point);
    }
    if (node != hovered_) {
        hovered_ = node;
        model_->setHoveredNode(node);
    }
    // Only the hover outline and the tooltip change: repaint where they were and where they are.
    const QRegion now = hoverRegion();
    update(hoverRegion_ | now);
    hoverRegion_ = now;
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_.reset();
    hoverPoint_.reset();
    model_->setHoveredNode(std::nullopt);
    update(hoverRegion_);
    hoverRegion_ = QRegion();
}

void TreemapView::wheelEvent(QWheelEvent* event) {
    // Ctrl+wheel is how a mouse pinches.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    if (event->phase() == Qt::ScrollBegin) magnification_ = 0;
    magnify(event->angleDelta().y() / 120.0 * magnificationPerNotch, event->position());
    event->accept();
}

void TreemapView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_->zoomIn();
        break;
    case Qt::Key_Space:
        model_->toggleQuickLook();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        model_->zoomOut();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    if (!rendered_) return;
    auto node = rendered_->layout.nodeAtPoint(layoutPoint(QPointF(event->pos())));
    if (!node) return;
    model_->select(*node);
    if (menu_) menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillNodeContextMenu(*menu, *model_, *node);
    menu_ = menu;
    menu->popup(event->globalPos());
    event->accept();
}

void TreemapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!rendered_ || !rendered_->image || !tree_) {
        painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
        drawPlaceholder(painter);
        return;
    }
    const QImage& image = *rendered_->image;
    const double dpr = devicePixelRatioF();
    if (image.size() == size() * dpr) {
        // At the size it was made for the picture is a plain copy, rect by rect of what needs it
        // (a copy clipped to a many-rect region is many times slower).
        for (const QRect& r : event->region())
            painter.drawImage(QRectF(r), image,
                              QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    } else {
        painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
        // Stretched while a resize waits for its render.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image);
    }
    if (transition_) {
        const double e = animation_->currentValue().toDouble();
        const QRectF& from = transition_->from;
        const QRectF& to = transition_->to;
        const QRectF r(from.x() + (to.x() - from.x()) * e, from.y() + (to.y() - from.y()) * e,
                       from.width() + (to.width() - from.width()) * e,
                       from.height() + (to.height() - from.height()) * e);
        painter.save();
        painter.setOpacity(1 - e);
        painter.drawImage(r, transition_->image);
        painter.restore();
        return;
    }
    drawHoverOutline(painter);
    drawSelectionOutline(painter);
    drawHoverTooltip(painter);
}

std::optional<QRectF> TreemapView::hoverOutlineRect() const {
    if (!rendered_ || !tree_ || !hovered_ || !hoverPoint_ || (selection_ && *selection_ == *hovered_))
        return {};
    if (*hovered_ >= tree_->nodeCount()) return {};
    const TreemapLayout& layout = rendered_->layout;
    const auto cell = hoverIsAggregate_ ? layout.rectAtPoint(layoutPoint(*hoverPoint_))
                                        : layout.rectOfNode(*hovered_, *tree_);
    if (!cell) return {};
    return viewRect(*cell);
}

void TreemapView::drawHoverOutline(QPainter& painter) const {
    const auto cell = hoverOutlineRect();
    if (!cell) return;
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.5), 1);
    pen.setCosmetic(true); // the quick path for one-pixel lines
    painter.setPen(pen);
    painter.drawRect(cell->adjusted(0.5, 0.5, -0.5, -0.5));
}

QRegion TreemapView::hoverRegion() const {
    QRegion region;
    if (const auto cell = hoverOutlineRect()) {
        const QRect outer = cell->toAlignedRect().adjusted(-1, -1, 1, 1);
        region = QRegion(outer).subtracted(QRegion(outer.adjusted(3, 3, -3, -3)));
    }
    if (const auto tooltip = tooltipLayout()) region |= tooltip->at.toAlignedRect().adjusted(-1, -1, 1, 1);
    return region;
}

void TreemapView::drawSelectionOutline(QPainter& painter) const {
    if (!selection_ || *selection_ < 0 || *selection_ >= tree_->nodeCount()) return;
    const auto cell = rendered_->layout.rectOfNode(*selection_, *tree_);
    if (!cell) return;
    const QRectF inner = viewRect(*cell).adjusted(1, 1, -1, -1);
    painter.setBrush(Qt::NoBrush);
    QPen shade(QColor::fromRgbF(0, 0, 0, 0.6), 1);
    shade.setCosmetic(true);
    painter.setPen(shade);
    painter.drawRect(inner.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(inner);
}

std::pair<QString, QString> TreemapView::tooltipTexts() const {
    if (!hovered_ || !tree_ || *hovered_ >= tree_->nodeCount()) return {};
    const FileTree& tree = *tree_;
    const NodeId node = *hovered_;
    auto shown = [](const std::string& name) {
        return QString::fromStdString(TreemapRenderer::drawableName(name));
    };
    if (hoverIsAggregate_)
        return {tr("Small items in %1").arg(shown(tree.name(node))),
                tr("Too small to show one by one – zoom in to see them")};
    const QString title = node == 0 ? pathDisplayName(tree.rootPath()) : shown(tree.name(node));
    QStringList details{formatByteCount(tree.allocatedSize(node)),
                        contentTypeDescription(nodeContentType(tree, node))};
    if (tree.kind(node) == NodeKind::directory)
        details << tr("%1 files").arg(QLocale().toString(qlonglong(tree.fileCount(node))));
    return {title, details.join(QStringLiteral(" · "))};
}

std::optional<TreemapView::TooltipLayout> TreemapView::tooltipLayout() const {
    if (!rendered_ || !tree_ || !hovered_ || !hoverPoint_ || transition_) return {};
    // Texts and their shaping depend on the cell only; moving within it only moves the box.
    if (!tooltip_ || tooltip_->node != *hovered_ || tooltip_->aggregate != hoverIsAggregate_ ||
        tooltip_->scanID != scanID_ || tooltip_->revision != revision_) {
        const auto [title, details] = tooltipTexts();
        TooltipLayout layout;
        layout.node = *hovered_;
        layout.aggregate = hoverIsAggregate_;
        layout.scanID = scanID_;
        layout.revision = revision_;
        const QFont titleFont = tooltipTitleFont(font());
        const QFont detailsFont = tooltipDetailsFont(font());
        const WrappedTitle wrapped = wrapTitle(title, titleFont);
        for (const QString& line : wrapped.lines) {
            QStaticText text(line);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), titleFont);
            layout.titleLines.push_back(text);
        }
        layout.titleLineHeight = QFontMetricsF(titleFont).lineSpacing();
        layout.titleHeight = wrapped.height;
        const QFontMetricsF detailsMetrics(detailsFont);
        // A details line wider than the box is shortened, never cut at the box's edge.
        const QString shownDetails =
            detailsMetrics.horizontalAdvance(details) > tooltipTextWidth
                ? detailsMetrics.elidedText(details, Qt::ElideRight, tooltipTextWidth)
                : details;
        layout.details = QStaticText(shownDetails);
        layout.details.setTextFormat(Qt::PlainText);
        layout.details.prepare(QTransform(), detailsFont);
        const double w = std::min(std::max(wrapped.width, detailsMetrics.horizontalAdvance(shownDetails)),
                                  tooltipTextWidth);
        layout.box = QSizeF(w + 16, wrapped.height + detailsMetrics.height() + 18);
        tooltip_ = std::move(layout);
    }
    tooltip_->at = QRectF(treemapTooltipOrigin(*hoverPoint_, tooltip_->box, QSizeF(size())), tooltip_->box);
    return tooltip_;
}

void TreemapView::drawHoverTooltip(QPainter& painter) const {
    const auto tooltip = tooltipLayout();
    if (!tooltip) return;
    const QRectF& boxRect = tooltip->at;
    painter.save();
    painter.setClipRect(boxRect.toAlignedRect().adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(boxRect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, QColor::fromRgbF(0.08, 0.08, 0.08, 0.9));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.15), 1));
    painter.drawPath(path);

    painter.setFont(tooltipTitleFont(font()));
    painter.setPen(Qt::white);
    double y = boxRect.y() + 8;
    for (const QStaticText& line : tooltip->titleLines) {
        painter.drawStaticText(QPointF(boxRect.x() + 8, y), line);
        y += tooltip->titleLineHeight;
    }
    painter.setFont(tooltipDetailsFont(font()));
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75));
    painter.drawStaticText(QPointF(boxRect.x() + 8, boxRect.y() + 8 + tooltip->titleHeight + 2),
                           tooltip->details);
    painter.restore();
}

void TreemapView::drawPlaceholder(QPainter& painter) const {
    QFont placeholderFont = font();
    placeholderFont.setPixelSize(13);
    painter.setFont(placeholderFont);
    // The canvas is dark in both looks, so the text takes the dark look's secondary colour.
    painter.setPen(foregroundColor(Foreground::secondary, darkPalette()));
    const QString text = tr("Drawing…");
    const QFontMetricsF metrics(placeholderFont);
    const double w = metrics.horizontalAdvance(text);
    const QPointF at(width() / 2.0 - w / 2, height() / 2.0 - metrics.height() / 2 + metrics.ascent());
    painter.drawText(at, text);
}

} // namespace quill
