#pragma once

#include "App/Model/AppModel.h"
#include "App/Recommendations/CardFrame.h"
#include "Knowledge/KnowledgeReport.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace quill {

class ClampedText;
class CommandRow;
class ItemRow;
class SafetyBadge;

// What the row under a card's items offers.
struct AddRowState {
    enum class Kind { button, inCleanUp, refused, none };
    Kind kind = Kind::none;
    QString title;             // the button's title; for `refused` why nothing can be added
    std::vector<NodeId> nodes; // what the button adds: items neither refused nor covered
};
AddRowState addRowState(const AppModel& model, const Recommendation& recommendation);

// The commands a card shows: the recommendation's own, then the filled commands of the items
// that the guard refuses (such an item can go only through its command), each once.
std::vector<Rule::Command> cardCommands(const AppModel& model, const Recommendation& recommendation);

// One recommendation: its header opens and closes the card; an open card lists its items,
// the row that adds them to the Clean Up list, and the rule's commands. Item rows are made
// only when the card opens.
class RecommendationCard : public CardFrame {
    Q_OBJECT

  public:
    // `recommendation` points into `report`, which the card keeps alive.
    RecommendationCard(AppModel* model, std::shared_ptr<const KnowledgeReport> report,
                       const Recommendation* recommendation, QWidget* parent = nullptr);

    void setRecommendation(std::shared_ptr<const KnowledgeReport> report,
                           const Recommendation* recommendation);
    const Recommendation& recommendation() const { return *recommendation_; }

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!expanded_); }

    QWidget* header() const { return header_; }
    QString itemCountText() const; // empty for a single item
    int reasonLineLimit() const;   // 0: unlimited
    std::vector<ItemRow*> itemRows() const;
    ItemRow* itemRow(NodeId node) const;
    QPushButton* addButton() const { return addButton_; }
    QLabel* inCleanUpLabel() const { return inCleanUp_; }
    QWidget* inCleanUpRow() const { return inCleanUpRow_; }
    QLabel* refusalLabel() const { return refusal_; }
    std::vector<CommandRow*> commandRows() const;
    void fillContextMenu(QMenu& menu);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void updateHeader();
    void buildBody();
    void updateRows();
    void updateSelection();
    void updateAddRow();
    void addRemaining();

    AppModel* model_;
    std::shared_ptr<const KnowledgeReport> report_;
    const Recommendation* recommendation_;
    bool expanded_ = false;

    QWidget* header_ = nullptr;
    QWidget* chevron_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* size_ = nullptr;
    SafetyBadge* badge_ = nullptr;
    QLabel* count_ = nullptr;
    ClampedText* reason_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* inCleanUp_ = nullptr;
    QWidget* inCleanUpRow_ = nullptr; // the checkmark and the label
    QLabel* refusal_ = nullptr;
    QWidget* commands_ = nullptr;
    std::vector<Rule::Command> shownCommands_;
    std::vector<ItemRow*> rows_;
    std::unordered_map<NodeId, ItemRow*> rowByNode_;
    std::optional<NodeId> selectedRow_;
};

} // namespace quill
