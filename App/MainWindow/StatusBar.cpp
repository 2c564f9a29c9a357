#include "App/MainWindow/StatusBar.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapRenderer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quill {

namespace {

constexpr int barHeight = 26;
constexpr int margin = 10;
constexpr int spacing = 8;
constexpr int iconSize = 16;

QString hint() {
    return StatusBar::tr("Click to select · double-click or pinch to zoom in · Esc or pinch to zoom out · "
                         "right-click for more");
}

} // namespace

StatusBar::StatusBar(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (auto signal : {&AppModel::hoveredNodeChanged, &AppModel::selectionChanged, &AppModel::treeChanged,
                        &AppModel::treeRevisionChanged})
        connect(model_, signal, this, &StatusBar::refresh);
    refresh();
}

QString StatusBar::hintText() const {
    return shown_ ? QString() : hint();
}

QSize StatusBar::sizeHint() const {
    return {fontMetrics().horizontalAdvance(hint()) + 2 * margin, barHeight};
}
QSize StatusBar::minimumSizeHint() const {
    return {0, barHeight};
}

void StatusBar::refresh() {
    const FileTree* tree = model_->tree();
    std::optional<NodeId> node = model_->hoveredNode() ? model_->hoveredNode() : model_->selection();
    if (node && (!tree || *node < 0 || *node >= tree->nodeCount())) node.reset();
    shown_ = node;
    if (node) {
        icon_ = nodeIcon(*tree, *node, iconSize);
        path_ = QString::fromStdString(TreemapRenderer::drawableName(tree->path(*node)));
        kind_ = contentTypeDescription(nodeContentType(*tree, *node));
        size_ = formatByteCount(tree->allocatedSize(*node));
    }
    update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor secondary = foregroundColor(Foreground::secondary, palette());
    const QFontMetricsF metrics(font());
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    double left = margin;
    double right = width() - margin;
    if (!shown_) {
        painter.setPen(secondary);
        painter.drawText(QPointF(left, baseline), metrics.elidedText(hint(), Qt::ElideRight, right - left));
        return;
    }
    painter.drawPixmap(QPointF(left, (height() - iconSize) / 2.0), icon_);
    left += iconSize + spacing;
    const double sizeWidth = metrics.horizontalAdvance(size_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(right - sizeWidth, baseline), size_);
    right -= sizeWidth + spacing;
    const double kindWidth = std::min(metrics.horizontalAdvance(kind_), std::max(0.0, (right - left) / 2));
    painter.setPen(secondary);
    painter.drawText(QPointF(right - kindWidth, baseline),
                     metrics.elidedText(kind_, Qt::ElideRight, kindWidth));
    right -= kindWidth + spacing;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(left, baseline),
                     metrics.elidedText(path_, Qt::ElideMiddle, std::max(0.0, right - left)));
}

} // namespace quill
