#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace quill {

// The line below the treemap: the hovered node, else the selected one, with its icon, full
// path (cut in the middle), kind and size; a hint when there is neither.
class StatusBar : public QWidget {
    Q_OBJECT

  public:
    explicit StatusBar(AppModel* model, QWidget* parent = nullptr);

    std::optional<NodeId> shownNode() const { return shown_; }
    QString hintText() const;
    QString pathText() const;
    QString kindText() const;
    QString sizeText() const;

  public slots:
    void refresh();

  private:
    AppModel* model_;
    std::optional<NodeId> shown_;
    QLabel* hint_ = nullptr;
    QLabel* icon_ = nullptr;
    QWidget* path_ = nullptr; // the path, cut in the middle
    QLabel* kind_ = nullptr;
    QLabel* size_ = nullptr;
};

} // namespace quill
