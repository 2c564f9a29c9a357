#pragma once

#include "App/Model/AppModel.h"
#include "App/Recommendations/SpaceOverview.h"
#include "Knowledge/KnowledgeReport.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quill {

class HoverIconMenu;
class RecommendationCard;

// Which of its three faces the list shows.
enum class RecommendationsState { waiting, empty, content };
// Waiting without a report; content when it has a space report or anything to list or count
// as hidden (the full list counts, not only what the filter shows); else empty.
RecommendationsState recommendationsState(const KnowledgeReport* report);

// The sums and counts the list shows, one pass over the report's lists.
struct RecommendationsSummary {
    std::vector<const Recommendation*> visible; // in report order
    uint64_t visibleSize = 0;
    int64_t cacheCount = 0;
    uint64_t cacheSize = 0;
    int64_t hiddenCount = 0; // hidden recommendations + hidden items
    uint64_t hiddenSize = 0;
};
RecommendationsSummary summarizeRecommendations(const KnowledgeReport& report, bool showsCaches);

QString recommendationsHeading(const RecommendationsSummary& summary);
// The line under the note while caches are filtered out; none when nothing is hidden by it.
std::optional<QString> cachesHiddenLine(const RecommendationsSummary& summary, bool showsCaches);
QString cachesFilterSubtitle(const RecommendationsSummary& summary);
QString hiddenRowText(const RecommendationsSummary& summary);

// The recommendations tab: waiting, empty, or the heading, one card per shown recommendation,
// the count of hidden ones and the space overview. Cards are kept by recommendation id, so an
// opened card stays open while the list is filtered and re-filtered.
class RecommendationsView : public QWidget {
    Q_OBJECT

  public:
    explicit RecommendationsView(AppModel* model, QWidget* parent = nullptr);
    ~RecommendationsView() override;

    RecommendationsState state() const { return state_; }
    // The card of a recommendation id while the report holds it (shown or filtered out).
    RecommendationCard* card(const std::string& id) const;
    // The shown cards, top to bottom.
    std::vector<RecommendationCard*> shownCards() const;
    QString headingText() const;
    QString noteText() const;
    std::optional<QString> cachesLineText() const;
    std::optional<QString> hiddenText() const; // none while the hidden row is not shown
    HoverIconMenu* filterMenu() const { return filter_; }
    void fillFilterMenu(QMenu& menu);
    SpaceOverview* spaceOverview() const { return space_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // "Show…" of the hidden row.
    void showHidden();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    void updateFilterLook();
    void dropCards();
    QWidget* makeWaitingPage();
    QWidget* makeEmptyPage();
    QWidget* makeContentPage();

    AppModel* model_;
    RecommendationsState state_ = RecommendationsState::waiting;
    std::shared_ptr<const KnowledgeReport> shownReport_;
    RecommendationsSummary summary_;

    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* heading_ = nullptr;
    HoverIconMenu* filter_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* cachesLine_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QWidget* hiddenRow_ = nullptr;
    QLabel* hiddenLabel_ = nullptr;
    QVBoxLayout* spaceLayout_ = nullptr;
    QPointer<SpaceOverview> space_;
    std::unordered_map<std::string, RecommendationCard*> cards_;
};

} // namespace quill
