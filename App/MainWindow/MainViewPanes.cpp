/*
 * Works out pane sizes and provides the divider that changes them by dragging. The free functions
 * turn a drag, a stored setting or a lack of room into sizes, without touching widgets. The
 * divider draws a thin line and takes the pointer through a wider strip laid over it, whose events
 * arrive in its event filter. From there each movement goes through dragChanged() to the owner's
 * callback, and the release ends the drag.
 */
#include "App/MainWindow/MainViewPanes.h"

#include "App/Model/Settings.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quill {

double paneSizeAfterDrag(double sizeAtStart, double translation, PaneRange range, bool growsTowardsStart) {
    // A pane that grows towards the start gets larger as the pointer moves back: 280 with a
    // translation of -30 becomes 310.
    const double size = growsTowardsStart ? sizeAtStart - translation : sizeAtStart + translation;
    return std::round(std::min(range.upper, std::max(range.lower, size)));
}

double storedPaneSize(const PaneSetting& pane) {
    // A size no widget can take (negative, infinite, absurdly large) would break the window.
    const auto stored = storedNumber(QString::fromLatin1(pane.key));
    // The limits 0 and 100000 themselves pass, and the pane's own range is not applied here. A
    // missing setting or NaN gives the default.
    if (!stored || !std::isfinite(*stored) || *stored < 0 || *stored > 100000) return pane.defaultSize;
    return *stored;
}

// Takes missing width first from the sidebar, then from a visible inspector, each down to its
// lower limit, and last from the center's minimum, down to 0.
ShownPanes shownPaneSizes(PaneRoom room, int sidebar, int inspector, bool inspectorShown, int legend) {
    ShownPanes shown{sidebar, inspector, centerColumnMinimum, legend};
    const int dividers = inspectorShown ? 2 : 1;
    int excess = sidebar + centerColumnMinimum + (inspectorShown ? inspector : 0) + dividers - room.width;
    auto give = [&excess](int& size, int floor) {
        // A negative excess cuts nothing, and a size already below its floor stays as it is. With
        // an excess of 50, size 230 and floor 200, the cut is 30 and the next pane is asked for
        // the other 20.
        const int cut = std::clamp(excess, 0, std::max(0, size - floor));
        size -= cut;
        excess -= cut;
    };
    give(shown.sidebar, static_cast<int>(sidebarWidthPane.range.lower));
    if (inspectorShown) give(shown.inspector, static_cast<int>(inspectorWidthPane.range.lower));
    give(shown.centerMinimum, 0);
    // The legend shares no space with the widths, so the count starts afresh; give() sees the new
    // value through its reference.
    excess = legend - room.legendHeight;
    give(shown.legend, static_cast<int>(legendHeightPane.range.lower));
    return shown;
}

namespace {

constexpr int stripThickness = 9;

// The invisible strip over a divider line: it only takes the pointer.
class DividerStrip : public QWidget {
  public:
    DividerStrip(PaneDivider* divider, Qt::Orientation axis, QWidget* parent)
        : QWidget(parent), divider_(divider) {
        setCursor(axis == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        installEventFilter(divider);
    }
    PaneDivider* divider_;
};

} // namespace

PaneDivider::PaneDivider(Qt::Orientation axis, PaneRange range, bool growsTowardsStart,
                         std::function<double()> size, std::function<void(double)> setSize, QWidget* parent)
    : QWidget(parent), axis_(axis), range_(range), growsTowardsStart_(growsTowardsStart),
      size_(std::move(size)), setSize_(std::move(setSize)) {
    if (axis_ == Qt::Horizontal)
        setFixedWidth(1);
    else
        setFixedHeight(1);
    // Placed in the divider's parent, the strip can reach past the line, which would clip it as a
    // child.
    strip_ = new DividerStrip(this, axis_, parent ? parent : this);
}

PaneDivider::~PaneDivider() {
    // As a sibling, the strip is not deleted along with the divider's children.
    if (strip_ && strip_->parent() != this) delete strip_;
}

// The translation counts from the press, not from the last movement: from 250, translations of 10
// and then 25 give 260 and 275.
void PaneDivider::dragChanged(double translation) {
    if (!sizeAtStart_) sizeAtStart_ = size_();
    setSize_(paneSizeAfterDrag(*sizeAtStart_, translation, range_, growsTowardsStart_));
}

void PaneDivider::dragEnded() {
    sizeAtStart_.reset();
}

bool PaneDivider::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressed_ = true;
        // Global coordinates are needed because the strip moves along with the divider during the
        // drag.
        pressAt_ = mouse->globalPosition();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Mouse tracking also reports movement without a pressed button.
        if (!pressed_) break;
        const QPointF moved = mouse->globalPosition() - pressAt_;
        const double d = axis_ == Qt::Horizontal ? moved.x() : moved.y();
        // A drag begins after one point of movement.
        if (!sizeAtStart_ && std::abs(d) < 1) return true;
        dragChanged(d);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!pressed_) break;
        pressed_ = false;
        dragEnded();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PaneDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    painter.fillRect(rect(), line);
}

void PaneDivider::placeStrip() {
    if (!strip_ || strip_->parent() == this) return;
    const QRect line = geometry();
    // Four points on each side: a vertical line at x = 240 gets a strip from 236 to 244.
    const int overhang = (stripThickness - 1) / 2;
    if (axis_ == Qt::Horizontal)
        strip_->setGeometry(line.x() - overhang, line.y(), stripThickness, line.height());
    else
        strip_->setGeometry(line.x(), line.y() - overhang, line.width(), stripThickness);
    strip_->raise();
}

void PaneDivider::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeStrip();
}

void PaneDivider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStrip();
}

void PaneDivider::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A sibling does not follow the divider's visibility by itself, so it is shown here and hidden
    // in hideEvent().
    if (strip_) strip_->show();
    placeStrip();
}

void PaneDivider::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (strip_ && strip_->parent() != this) strip_->hide();
}

} // namespace quill
