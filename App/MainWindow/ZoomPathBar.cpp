#include "App/MainWindow/ZoomPathBar.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapRenderer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace quill {

ZoomPathBar::ZoomPathBar(AppModel* model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sized here, not by the scroll area: with its scroll bar off, a resizable widget is squeezed to
    // the bar's width and the crumbs would be cut instead of scrolled.
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QWidget(this);
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(10, 6, 10, 6);
    row_->setSpacing(2);
    setWidget(content_);
    content_->installEventFilter(this);
    for (auto signal :
         {&AppModel::treemapRootChanged, &AppModel::treeChanged, &AppModel::treeRevisionChanged})
        connect(model_, signal, this, &ZoomPathBar::rebuild);
    // The deepest crumb and the size are what matter: whenever the crumbs outgrow the bar (a new
    // path, a narrower bar, another font), the bar shows their end once the layout has settled.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ZoomPathBar::scrollToEnd);
    // Chevrons are drawn in tones of the look that is current.
    followPalette(this, [this] { rebuild(); });
}

void ZoomPathBar::fitContent() {
    content_->resize(std::max(viewport()->width(), content_->sizeHint().width()), viewport()->height());
    scrollToEnd();
}

bool ZoomPathBar::eventFilter(QObject* watched, QEvent* event) {
    // Another font or style changes the crumbs' widths: fit once the layout has taken them in.
    if (watched == content_ && (event->type() == QEvent::LayoutRequest ||
                                event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        QMetaObject::invokeMethod(this, &ZoomPathBar::fitContent, Qt::QueuedConnection);
    return QScrollArea::eventFilter(watched, event);
}

void ZoomPathBar::scrollToEnd() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

void ZoomPathBar::rebuild() {
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    crumbs_.clear();
    chevrons_ = 0;
    size_ = nullptr;
    const FileTree* tree = model_->tree();
    if (!tree) return;
    const NodeId root = model_->treemapRoot();
    if (root < 0 || root >= tree->nodeCount()) return;
    const std::vector<NodeId> path = tree->ancestors(root);
    for (size_t i = 0; i < path.size(); ++i) {
        const NodeId node = path[i];
        if (i > 0) {
            auto* chevron = new QLabel(content_);
            chevron->setPixmap(symbolIcon(QStringLiteral("chevron.compact.right"),
                                          foregroundColor(Foreground::tertiary, palette()))
                                   .pixmap(12, 12));
            row_->addWidget(chevron);
            ++chevrons_;
        }
        auto* crumb = new QToolButton(content_);
        crumb->setAutoRaise(true);
        crumb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        crumb->setIcon(QIcon(nodeIcon(*tree, node, 16)));
        crumb->setIconSize(QSize(16, 16));
        const QString name = node == 0
                                 ? pathDisplayName(tree->rootPath())
                                 : QString::fromStdString(TreemapRenderer::drawableName(tree->name(node)));
        crumb->setText(escapedMnemonic(name));
        crumb->setEnabled(node != root);
        connect(crumb, &QToolButton::clicked, this, [this, node] {
            if (model_->treemapRoot() != node) model_->setTreemapRoot(node);
        });
        row_->addWidget(crumb);
        crumbs_.push_back(crumb);
    }
    row_->addSpacing(12);
    row_->addStretch(1);
    size_ = new QLabel(formatByteCount(tree->allocatedSize(root)), content_);
    size_->setTextFormat(Qt::PlainText);
    setTextColor(size_, Foreground::secondary);
    row_->addWidget(size_);
    // Shown now rather than on the layout's next turn, so that they count in its size at once.
    for (QWidget* child : content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
    fitContent();
}

QString ZoomPathBar::sizeText() const {
    return size_ ? size_->text() : QString();
}

QSize ZoomPathBar::sizeHint() const {
    return {content_->sizeHint().width(), content_->sizeHint().height()};
}

QSize ZoomPathBar::minimumSizeHint() const {
    return {0, content_->sizeHint().height()};
}

void ZoomPathBar::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

void ZoomPathBar::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() ? delta.x() : delta.y()) / 2);
    event->accept();
}

} // namespace quill
