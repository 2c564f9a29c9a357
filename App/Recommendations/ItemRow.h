#pragma once

#include "App/Model/AppModel.h"
#include "Knowledge/KnowledgeReport.h"

#include <QWidget>

class QMenu;

namespace quill {

class HoverIconButton;

// One item of an open card, drawn in one widget so that a card of thousands of items stays
// light: icon, name with its tags, the first issue or the name under a subtitle, the size, and
// a button that shows the item in the file manager. A click selects the item.
class ItemRow : public QWidget {
    Q_OBJECT

  public:
    // `item` and `recommendation` point into a report that the card keeps alive.
    ItemRow(AppModel* model, const Finding* item, const Recommendation* recommendation, bool selected,
            bool showsLabel, QWidget* parent = nullptr);

    void setItem(const Finding* item, const Recommendation* recommendation, bool showsLabel);
    void setSelected(bool selected);

    const Finding& item() const { return *item_; }
    NodeId node() const { return item_->node; }
    bool isSelected() const { return selected_; }
    bool isMenuOpen() const { return menuOpen_; }
    bool isInCleanUp() const;
    QString nameText() const;
    QString secondLineText() const; // empty: no second line
    QStringList tagTexts() const;
    HoverIconButton* finderButton() const { return finder_; }
    void fillContextMenu(QMenu& menu);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateFinderButton();
    int rowHeight() const;

    AppModel* model_;
    const Finding* item_;
    const Recommendation* recommendation_;
    bool selected_;
    bool showsLabel_;
    bool menuOpen_ = false;
    bool pressed_ = false;
    HoverIconButton* finder_ = nullptr;
};

} // namespace quill
