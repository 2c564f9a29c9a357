#include "App/MainWindow/StatusBar.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quill {

namespace {

// One line of plain text cut in the middle when it does not fit.
class StatusPathLabel : public QWidget {
  public:
    explicit StatusPathLabel(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void setText(const QString& text) {
        text_ = text;
        setToolTip(text);
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {20, fontMetrics().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

  private:
    QString text_;
};

void makeSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, foregroundColor(Foreground::secondary, palette));
    label->setPalette(palette);
}

} // namespace

StatusBar::StatusBar(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    hint_ = new QLabel(tr("Click to select · double-click or pinch to zoom in · Esc or pinch to zoom out · "
                          "right-click for more"),
                       this);
    hint_->setTextFormat(Qt::PlainText);
    makeSecondary(hint_);
    icon_ = new QLabel(this);
    icon_->setFixedSize(16, 16);
    path_ = new StatusPathLabel(this);
    kind_ = new QLabel(this);
    kind_->setTextFormat(Qt::PlainText);
    makeSecondary(kind_);
    size_ = new QLabel(this);
    size_->setTextFormat(Qt::PlainText);
    row->addWidget(hint_);
    row->addWidget(icon_);
    row->addWidget(path_, 1);
    row->addWidget(kind_);
    row->addWidget(size_);
    for (auto signal : {&AppModel::hoveredNodeChanged, &AppModel::selectionChanged, &AppModel::treeChanged,
                        &AppModel::treeRevisionChanged})
        connect(model_, signal, this, &StatusBar::refresh);
    refresh();
}

void StatusBar::refresh() {
    const FileTree* tree = model_->tree();
    shown_ = model_->hoveredNode() ? model_->hoveredNode() : model_->selection();
    if (shown_ && (!tree || *shown_ < 0 || *shown_ >= tree->nodeCount())) shown_.reset();
    const bool hasNode = shown_.has_value();
    hint_->setVisible(!hasNode);
    for (QWidget* part :
         {static_cast<QWidget*>(icon_), path_, static_cast<QWidget*>(kind_), static_cast<QWidget*>(size_)})
        part->setVisible(hasNode);
    if (!hasNode) return;
    const NodeId node = *shown_;
    icon_->setPixmap(nodeIcon(*tree, node, 16));
    static_cast<StatusPathLabel*>(path_)->setText(
        QString::fromStdString(TreemapRenderer::drawableName(tree->path(node))));
    kind_->setText(contentTypeDescription(nodeContentType(*tree, node)));
    size_->setText(formatByteCount(tree->allocatedSize(node)));
}

QString StatusBar::hintText() const {
    return hint_->isVisibleTo(this) ? hint_->text() : QString();
}
QString StatusBar::pathText() const {
    return shown_ ? static_cast<StatusPathLabel*>(path_)->text() : QString();
}
QString StatusBar::kindText() const {
    return shown_ ? kind_->text() : QString();
}
QString StatusBar::sizeText() const {
    return shown_ ? size_->text() : QString();
}

} // namespace quill
