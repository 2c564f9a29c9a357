#include "App/Recommendations/RecommendationsView.h"

#include "App/Recommendations/CardFrame.h"
#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Recommendations/RecommendationCard.h"
#include "App/Recommendations/SpaceOverview.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

Recommendation made(const std::string& id, uint64_t size, bool isCache) {
    Recommendation r;
    r.id = id;
    r.title = id;
    r.size = size;
    r.isCache = isCache;
    return r;
}

Finding hiddenItem(uint64_t size) {
    Finding f;
    f.size = size;
    return f;
}

struct ReportParts {
    std::vector<Recommendation> recommendations = {};
    std::vector<Recommendation> hidden = {};
    std::vector<Finding> hiddenItems = {};
    bool space = false;
};

KnowledgeReport report(const ReportParts& parts) {
    std::shared_ptr<const SpaceReport> space;
    if (parts.space) space = std::make_shared<SpaceReport>();
    return KnowledgeReport({}, parts.recommendations, parts.hidden, parts.hiddenItems, 0, space);
}

TEST(RecommendationsTexts, StateFollowsTheWholeReport) {
    struct Case {
        const char* name;
        ReportParts parts;
        RecommendationsState expected;
    };
    const Case cases[] = {
        {"nothing at all", {}, RecommendationsState::empty},
        {"only a space report", {{}, {}, {}, true}, RecommendationsState::content},
        {"a recommendation", {{made("rule:a", 5, false)}}, RecommendationsState::content},
        {"only hidden recommendations", {{}, {made("rule:a", 5, false)}}, RecommendationsState::content},
        {"only hidden items", {{}, {}, {hiddenItem(5)}}, RecommendationsState::content},
    };
    EXPECT_EQ(recommendationsState(nullptr), RecommendationsState::waiting);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnowledgeReport r = report(c.parts);
        EXPECT_EQ(recommendationsState(&r), c.expected);
    }
}

TEST(RecommendationsTexts, HeadingCachesLineAndHiddenRow) {
    const uint64_t gb = 1'000'000'000;
    struct Case {
        const char* name;
        ReportParts parts;
        bool showsCaches;
        QString heading;
        std::optional<QString> cachesLine;
        QString hidden;
        size_t visible;
    };
    const QString cacheNote = " Apps rebuild caches by themselves, and keeping them makes the apps faster.";
    const Case cases[] = {
        {"only a cache, caches hidden",
         {{made("rule:c", 3 * gb, true)}},
         false,
         "Nothing to clean up besides caches",
         "1 caches hidden (" + formatByteCount(3 * gb) + ")." + cacheNote,
         "0 hidden (" + formatByteCount(0) + ")",
         0},
        {"only a cache, caches shown",
         {{made("rule:c", 3 * gb, true)}},
         true,
         "Up to " + formatByteCount(3 * gb) + " could be freed",
         std::nullopt,
         "0 hidden (" + formatByteCount(0) + ")",
         1},
        {"no caches: no line whatever the setting",
         {{made("rule:a", gb, false)}},
         false,
         "Up to " + formatByteCount(gb) + " could be freed",
         std::nullopt,
         "0 hidden (" + formatByteCount(0) + ")",
         1},
        {"mixed, caches hidden: heading sums the visible ones",
         {{made("rule:a", gb, false), made("rule:c", 2 * gb, true), made("rule:d", gb, true)}},
         false,
         "Up to " + formatByteCount(gb) + " could be freed",
         "2 caches hidden (" + formatByteCount(3 * gb) + ")." + cacheNote,
         "0 hidden (" + formatByteCount(0) + ")",
         1},
        {"two hidden recommendations and a hidden item",
         {{}, {made("rule:x", gb, false), made("rule:y", gb, false)}, {hiddenItem(500'000'000)}},
         true,
         "Nothing to clean up besides caches",
         std::nullopt,
         "3 hidden (" + formatByteCount(2'500'000'000) + ")",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnowledgeReport r = report(c.parts);
        RecommendationsSummary summary = summarizeRecommendations(r, c.showsCaches);
        EXPECT_EQ(summary.visible.size(), c.visible);
        EXPECT_EQ(recommendationsHeading(summary), c.heading);
        EXPECT_EQ(cachesHiddenLine(summary, c.showsCaches), c.cachesLine);
        EXPECT_EQ(hiddenRowText(summary), c.hidden);
    }
    KnowledgeReport mixed = report({{made("rule:a", gb, false), made("rule:c", 2 * gb, true)}});
    EXPECT_EQ(cachesFilterSubtitle(summarizeRecommendations(mixed, true)), "1 · " + formatByteCount(2 * gb));
}

class RecommendationsViewTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }
};

TEST_F(RecommendationsViewTest, WaitsThenShowsNothingForAFolderWithoutFindings) {
    TempDir plain;
    plain.write("notes.txt", "hello");
    AppModel model(testServices(plain.path()));
    RecommendationsView view(&model);
    EXPECT_EQ(view.state(), RecommendationsState::waiting);
    ASSERT_TRUE(scanAndAnalyse(model, plain.path()));
    EXPECT_EQ(view.state(), RecommendationsState::empty);
    // Sparkling stars above "No Recommendations", not the fallback check.
    bool sparkles = false;
    for (SecondarySymbol* symbol : view.findChildren<SecondarySymbol*>())
        if (symbol->pixmap().toImage() ==
            symbolIcon("sparkles", foregroundColor(Foreground::secondary, symbol->palette()))
                .pixmap(40, 40)
                .toImage())
            sparkles = true;
    EXPECT_TRUE(sparkles);
    model.refreshKnowledge(); // the report is cleared while the rules run again
    EXPECT_EQ(view.state(), RecommendationsState::waiting);
    ASSERT_TRUE(waitUntil([&] { return model.knowledge() != nullptr; }));
    EXPECT_EQ(view.state(), RecommendationsState::empty);
}

TEST_F(RecommendationsViewTest, TheCacheFilterHidesCacheCardsAndKeepsOpenCardsOpen) {
    FixtureHome fixture;
    auto model = makeModel(fixture);
    RecommendationsView view(model.get());
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    ASSERT_EQ(view.state(), RecommendationsState::content);
    const KnowledgeReport& report = *model->knowledge();
    ASSERT_EQ(view.shownCards().size(), report.recommendations().size());
    EXPECT_EQ(view.headingText(), "Up to " + formatByteCount(report.totalSize()) + " could be freed");
    EXPECT_EQ(view.noteText(),
              "Quillstead doesn't delete anything by itself. Check each item, then remove it in the "
              "file manager or with the command shown.");
    EXPECT_EQ(view.cachesLineText(), std::nullopt);
    EXPECT_TRUE(view.filterMenu()->isEnabled());
    EXPECT_EQ(view.hiddenText(), std::nullopt);
    EXPECT_EQ(view.spaceOverview(), nullptr);

    const Recommendation* npm = recommendationWithRule(report, "js.npm-cache");
    const Recommendation* modules = recommendationWithRule(report, "js.node-modules");
    ASSERT_TRUE(npm && modules);
    view.card(npm->id)->setExpanded(true);
    view.card(modules->id)->setExpanded(true);

    // The menu's toggle writes the setting; the cache cards leave the list.
    QMenu menu;
    view.fillFilterMenu(menu);
    QAction* caches = nullptr;
    for (QAction* action : menu.actions())
        if (action->isCheckable()) caches = action;
    ASSERT_TRUE(caches);
    EXPECT_TRUE(caches->text().startsWith("Caches"));
    EXPECT_TRUE(caches->isChecked());
    caches->trigger();
    EXPECT_FALSE(model->showsCacheRecommendations());
    EXPECT_EQ(storedBool("showsCacheRecommendations"), false);
    for (RecommendationCard* card : view.shownCards())
        EXPECT_FALSE(card->recommendation().isCache);
    EXPECT_EQ(view.shownCards().size(), 2u);
    ASSERT_TRUE(view.cachesLineText());
    EXPECT_TRUE(view.cachesLineText()->startsWith("2 caches hidden ("));

    model->setShowsCacheRecommendations(true);
    EXPECT_EQ(view.shownCards().size(), report.recommendations().size());
    EXPECT_TRUE(view.card(npm->id)->isExpanded());
    EXPECT_TRUE(view.card(modules->id)->isExpanded());
    EXPECT_EQ(view.cachesLineText(), std::nullopt);
}

// The old cards must not read their items in the new, smaller tree while it is applied.
TEST_F(RecommendationsViewTest, ANewScanDropsTheOpenCards) {
    FixtureHome fixture;
    auto model = makeModel(fixture);
    RecommendationsView view(model.get());
    view.resize(400, 800);
    view.show();
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    const std::string id = recommendationWithRule(*model->knowledge(), "js.node-modules")->id;
    view.card(id)->setExpanded(true);
    model->addToBasket({nodeAt(*model, fixture.path("work/app1/node_modules"))});

    TempDir plain;
    plain.write("notes.txt", "x");
    ASSERT_TRUE(scanAndAnalyse(*model, plain.path()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.state(), RecommendationsState::empty);
    EXPECT_EQ(view.card(id), nullptr);
    EXPECT_TRUE(view.findChildren<RecommendationCard*>().isEmpty());
}

TEST_F(RecommendationsViewTest, HiddenRowCountsWhatIsHiddenAndOpensTheHiddenWindow) {
    FixtureHome fixture;
    auto model = makeModel(fixture);
    RecommendationsView view(model.get());
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    const Recommendation npm = *recommendationWithRule(*model->knowledge(), "js.npm-cache");
    RecommendationCard* card = view.card(npm.id);
    ASSERT_TRUE(card);
    QMenu menu;
    card->fillContextMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Hide This Recommendation");
    menu.actions()[0]->trigger();

    ASSERT_TRUE(view.hiddenText());
    EXPECT_EQ(*view.hiddenText(), "1 hidden (" + formatByteCount(npm.size) + ")");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.card(npm.id), nullptr);

    int opened = 0;
    setHiddenRecommendationsOpener([&] { ++opened; });
    view.showHidden();
    setHiddenRecommendationsOpener({});
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace quill
