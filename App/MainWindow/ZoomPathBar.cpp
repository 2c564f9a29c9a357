#include "App/MainWindow/ZoomPathBar.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapRenderer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace quill {

ZoomPathBar::ZoomPathBar(AppModel* model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QWidget(this);
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(10, 6, 10, 6);
    row_->setSpacing(2);
    setWidget(content_);
    for (auto signal :
         {&AppModel::treemapRootChanged, &AppModel::treeChanged, &AppModel::treeRevisionChanged})
        connect(model_, signal, this, &ZoomPathBar::rebuild);
    rebuild();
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
    QPalette secondary = size_->palette();
    secondary.setColor(QPalette::WindowText, foregroundColor(Foreground::secondary, palette()));
    size_->setPalette(secondary);
    row_->addWidget(size_);
    // The deepest crumb is the one that matters; keep it in view.
    QTimer::singleShot(0, this,
                       [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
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

void ZoomPathBar::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // Chevrons and the size are drawn in tones of the look that was current.
    if (event->type() == QEvent::PaletteChange) rebuild();
}

void ZoomPathBar::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() ? delta.x() : delta.y()) / 2);
    event->accept();
}

} // namespace quill
