#pragma once

#include "App/Model/AppModel.h"

#include <QScrollArea>
#include <vector>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace quill {

// The breadcrumb above the treemap: one crumb per folder from the scanned folder down to the
// treemap's root (the last one disabled), then the root's size. Names are never cut; a path
// wider than the bar scrolls sideways.
class ZoomPathBar : public QScrollArea {
    Q_OBJECT

  public:
    explicit ZoomPathBar(AppModel* model, QWidget* parent = nullptr);

    const std::vector<QToolButton*>& crumbs() const { return crumbs_; }
    int chevronCount() const { return chevrons_; }
    QString sizeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  public slots:
    void rebuild();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fitContent();
    void scrollToEnd();
    AppModel* model_;
    QWidget* content_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QLabel* size_ = nullptr;
    std::vector<QToolButton*> crumbs_;
    int chevrons_ = 0;
};

} // namespace quill
