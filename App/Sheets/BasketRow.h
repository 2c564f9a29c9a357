#pragma once

#include "App/Model/AppModel.h"
#include "Cleanup/CleanupItem.h"

#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;

namespace quill {

class ElidedLabel;
class HoverIconButton;
class SafetyBadge;

// One item of the Clean Up list in the sheet's review: its icon, title, safety, path and the
// rule's note, its size, how it goes (Trash or Delete where it may be deleted), and buttons to
// look at it or keep it. Every action goes straight to the model.
class BasketRow : public QWidget {
    Q_OBJECT

  public:
    BasketRow(AppModel* model, const CleanupItem& item, const FileTree& tree, QWidget* parent = nullptr);

    // Shows the item anew (its method may have changed, or the report it takes its note from).
    void setItem(const CleanupItem& item, const FileTree& tree);
    const CleanupItem& item() const { return item_; }

    // What the rule says about an item the user should check: the advice, else the summary,
    // of the finding covering it; only for items of safety caution or keep.
    static std::optional<QString> ruleNote(const CleanupItem& item, const KnowledgeReport* report,
                                           const FileTree& tree);

    // The context menu's entries, built anew for every request.
    void fillContextMenu(QMenu& menu);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void restyle();
    void paintSegments();

    AppModel* model_;
    CleanupItem item_;
    bool isFolder_ = false;
    QLabel* icon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    SafetyBadge* badge_ = nullptr;
    ElidedLabel* path_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* size_ = nullptr;
    QWidget* picker_ = nullptr;
    QToolButton* trashSegment_ = nullptr;
    QToolButton* deleteSegment_ = nullptr;
    QLabel* trashOnly_ = nullptr;
    HoverIconButton* finderButton_ = nullptr;
    HoverIconButton* removeButton_ = nullptr;
};

} // namespace quill
