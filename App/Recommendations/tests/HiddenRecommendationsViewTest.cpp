#include "App/Recommendations/HiddenRecommendationsView.h"

#include "App/Recommendations/ItemRow.h"
#include "App/Recommendations/RecommendationCard.h"
#include "App/Recommendations/RecommendationsView.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Support.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

void trigger(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action->trigger();
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

TEST(HiddenRecommendationsTexts, HomeFolderIsShortenedOnlyForWhatIsInsideIt) {
    struct Case {
        std::string path;
        QString shown;
    };
    const Case cases[] = {
        {"/home/ann/.cache/pip", "~/.cache/pip"},
        {"/home/ann", "/home/ann"},
        {"/home/anna/.cache", "/home/anna/.cache"},
        {"/srv/data", "/srv/data"},
    };
    for (const std::string& home : {std::string("/home/ann"), std::string("/home/ann/")})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + " in " + home);
            EXPECT_EQ(shortenedHomePath(c.path, home), c.shown);
        }
}

TEST(HiddenRecommendationsTexts, RowsSortByCodePointsAndFoldersFollowRecommendations) {
    resetSettings();
    HiddenList list;
    list.recommendations = {
        {"rule:a", "apple"}, {"rule:z", "Zebra"}, {"rule:e", QString::fromUtf8("E\u0301clair")}};
    list.folders = {{"/srv/b", "x"}, {"/srv/B", "y"}};
    HiddenList::save(list);
    AppModel model(testServices("/home/ann"));
    QStringList order;
    for (const HiddenRow& row : hiddenRows(model))
        order << row.primary;
    // "É" composed is U+00C9, after every ASCII letter.
    EXPECT_EQ(order, (QStringList{"Zebra", "apple", QString::fromUtf8("E\u0301clair"), "/srv/B", "/srv/b"}));
    for (const HiddenRow& row : hiddenRows(model))
        EXPECT_FALSE(row.size) << "no report, no size";
}

class HiddenRecommendationsViewTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }
    FixtureHome fixture;
};

TEST_F(HiddenRecommendationsViewTest, HiddenFromTheCardsShownAgainAfterARestart) {
    std::string npmID;
    uint64_t npmSize = 0, moduleSize = 0;
    const std::string module = fixture.path("work/app1/node_modules");
    {
        auto model = makeModel(fixture);
        RecommendationsView list(model.get());
        HiddenRecommendationsView window(model.get());
        EXPECT_TRUE(window.isShowingPlaceholder());
        EXPECT_FALSE(window.showAllButton()->isEnabled());
        ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
        const KnowledgeReport& report = *model->knowledge();
        const Recommendation* npm = recommendationWithRule(report, "js.npm-cache");
        const Recommendation* modules = recommendationWithRule(report, "js.node-modules");
        npmID = npm->id;
        npmSize = npm->size;

        QMenu cardMenu;
        list.card(npmID)->fillContextMenu(cardMenu);
        trigger(cardMenu, "Hide This Recommendation");
        RecommendationCard* modulesCard = list.card(modules->id);
        modulesCard->setExpanded(true);
        ItemRow* row = modulesCard->itemRow(nodeAt(*model, module));
        ASSERT_TRUE(row);
        moduleSize = row->item().size;
        QMenu rowMenu;
        row->fillContextMenu(rowMenu);
        trigger(rowMenu, "Don't Suggest This Folder Again");

        // The report is re-filtered: the card is gone, the row left its card, the list counts both.
        EXPECT_EQ(list.card(npmID), nullptr);
        ASSERT_TRUE(list.card(modules->id));
        EXPECT_EQ(list.card(modules->id)->itemRows().size(), 1u);
        EXPECT_EQ(list.hiddenText(), "2 hidden (" + formatByteCount(npmSize + moduleSize) + ")");

        ASSERT_EQ(window.rows().size(), 2u);
        EXPECT_FALSE(window.isShowingPlaceholder());
        EXPECT_EQ(window.rows()[0].primary, "npm cache");
        EXPECT_EQ(window.rows()[0].size, npmSize);
        EXPECT_EQ(window.rows()[1].primary, "~/work/app1/node_modules");
        EXPECT_EQ(window.rows()[1].secondary, QString::fromStdString(modules->title));
        EXPECT_EQ(window.rows()[1].tooltip, QString::fromStdString(module));
        EXPECT_EQ(window.rows()[1].size, moduleSize);
        // Hovering the short folder text tells the whole path, not the short one again.
        bool shortTextTellsWholePath = false;
        for (ElidedLabel* label : window.findChildren<ElidedLabel*>())
            if (label->text() == "~/work/app1/node_modules")
                shortTextTellsWholePath = label->toolTip() == QString::fromStdString(module);
        EXPECT_TRUE(shortTextTellsWholePath);
    }

    // A restart: the store is read again from its file by a new model.
    useSettingsFile(settingsFilePath());
    auto model = makeModel(fixture);
    HiddenRecommendationsView window(model.get());
    ASSERT_EQ(window.rows().size(), 2u);
    EXPECT_FALSE(window.rows()[0].size) << "no report yet";
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    ASSERT_EQ(window.rows().size(), 2u);
    EXPECT_EQ(window.rows()[0].size, npmSize);
    EXPECT_EQ(window.rows()[1].size, moduleSize);
    EXPECT_EQ(recommendationWithRule(*model->knowledge(), "js.npm-cache"), nullptr);

    window.showAgain(0);
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_NE(recommendationWithRule(*model->knowledge(), "js.npm-cache"), nullptr);
    window.showAgain(0);
    EXPECT_TRUE(window.rows().empty());
    EXPECT_TRUE(window.isShowingPlaceholder());
    EXPECT_EQ(recommendationWithRule(*model->knowledge(), "js.node-modules")->items.size(), 2u);

    useSettingsFile(settingsFilePath());
    EXPECT_EQ(HiddenList::load(), HiddenList{});
}

TEST_F(HiddenRecommendationsViewTest, ShowAllAgainStoresTwoEmptyLists) {
    HiddenList list;
    list.folders = {{fixture.path(".cache/pip"), "pip cache"}};
    HiddenList::save(list);
    auto model = makeModel(fixture);
    HiddenRecommendationsView window(model.get());
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_TRUE(window.showAllButton()->isEnabled());
    window.showAllButton()->click();
    EXPECT_TRUE(window.rows().empty());
    EXPECT_FALSE(window.showAllButton()->isEnabled());
    EXPECT_TRUE(appSettings().contains("hiddenRecommendations"));
    EXPECT_TRUE(appSettings().contains("hiddenFolders"));
    EXPECT_EQ(HiddenList::load(), HiddenList{});
}

TEST_F(HiddenRecommendationsViewTest, SizesGoWithTheScanThatFoundThem) {
    HiddenList list;
    list.folders = {{fixture.path("work/app1/node_modules"), "node_modules"}};
    HiddenList::save(list);
    auto model = makeModel(fixture);
    HiddenRecommendationsView window(model.get());
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_TRUE(window.rows()[0].size);
    TempDir plain;
    plain.write("notes.txt", "x");
    ASSERT_TRUE(scanAndAnalyse(*model, plain.path()));
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_FALSE(window.rows()[0].size);
    model->goToStart();
    EXPECT_FALSE(window.rows()[0].size);
}

TEST(HiddenRecommendationsMenu, TheActionOpensTheWindow) {
    int registered = 0, given = 0;
    setHiddenRecommendationsOpener([&] { ++registered; });
    QObject owner;
    QAction* fromRegistered = makeHiddenRecommendationsAction(&owner);
    QAction* fromGiven = makeHiddenRecommendationsAction(&owner, [&] { ++given; });
    EXPECT_EQ(fromRegistered->text(), "Hidden Recommendations…");
    EXPECT_TRUE(fromRegistered->isEnabled());
    fromRegistered->trigger();
    fromGiven->trigger();
    setHiddenRecommendationsOpener({});
    fromRegistered->trigger(); // no opener: nothing happens
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(given, 1);
}

} // namespace
} // namespace quill
