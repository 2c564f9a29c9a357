#pragma once

#include "App/Model/AppModel.h"

#include <QPixmap>
#include <QWidget>
#include <optional>

namespace quill {

// The line below the treemap: the hovered node, else the selected one, with its icon, full
// path (cut in the middle), kind and size; a hint when there is neither. Painted in one pass,
// so following the pointer never lays anything out again.
class StatusBar : public QWidget {
    Q_OBJECT

  public:
    explicit StatusBar(AppModel* model, QWidget* parent = nullptr);

    std::optional<NodeId> shownNode() const { return shown_; }
    QString hintText() const;
    QString pathText() const { return shown_ ? path_ : QString(); }
    QString kindText() const { return shown_ ? kind_ : QString(); }
    QString sizeText() const { return shown_ ? size_ : QString(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  public slots:
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AppModel* model_;
    std::optional<NodeId> shown_;
    QPixmap icon_;
    QString path_;
    QString kind_;
    QString size_;
};

} // namespace quill
