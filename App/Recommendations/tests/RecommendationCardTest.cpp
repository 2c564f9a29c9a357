#include "App/Recommendations/RecommendationCard.h"

#include "App/Recommendations/CommandRow.h"
#include "App/Recommendations/ItemRow.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/HoverControls.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

QStringList menuTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + (action->isEnabled() ? "" : " (off)"));
    return texts;
}

class RecommendationCardTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }

    // Scans the fixture with a guard that refuses `refused` (paths below the home).
    void scan(std::vector<std::string> refused = {}) {
        for (std::string& path : refused)
            path = fixture.path(path);
        model = makeModel(fixture, refused);
        ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    }
    std::unique_ptr<RecommendationCard> card(const std::string& rule) {
        const Recommendation* r = recommendationWithRule(*model->knowledge(), rule);
        EXPECT_TRUE(r);
        return std::make_unique<RecommendationCard>(model.get(), model->knowledge(), r);
    }
    NodeId node(const std::string& relative) { return nodeAt(*model, fixture.path(relative)); }

    FixtureHome fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(RecommendationCardTest, HeaderCountsItemsAndOpensOnAClick) {
    scan();
    auto modules = card("js.node-modules");
    auto npm = card("js.npm-cache");
    EXPECT_EQ(modules->itemCountText(), "2 items");
    EXPECT_EQ(npm->itemCountText(), "");
    EXPECT_EQ(modules->reasonLineLimit(), 2);
    EXPECT_TRUE(modules->itemRows().empty()); // rows are made when the card opens
    EXPECT_EQ(modules->addButton(), nullptr);

    modules->resize(500, 400);
    QTest::mouseClick(modules->header(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(modules->isExpanded());
    EXPECT_EQ(modules->reasonLineLimit(), 0);
    ASSERT_EQ(modules->itemRows().size(), 2u);
    EXPECT_TRUE(modules->commandRows().empty());

    // Largest first; a subtitle moves the name to the second line unless an issue takes it.
    ItemRow* first = modules->itemRows()[0];
    EXPECT_EQ(first->node(), node("work/app2/node_modules"));
    EXPECT_EQ(first->nameText(), "~/work/app2");
    EXPECT_EQ(first->secondLineText(), QString::fromStdString(first->item().issues.front().message));
    const QStringList labels = modules->recommendation().showsItemLabels()
                                   ? QStringList{QString::fromStdString(first->item().label())}
                                   : QStringList{};
    EXPECT_EQ(first->tagTexts(), labels);
    EXPECT_EQ(first->finderButton()->symbol(), "folder");
    EXPECT_EQ(first->toolTip(), QString::fromStdString(fixture.path("work/app2/node_modules")));

    npm->setExpanded(true);
    ASSERT_EQ(npm->commandRows().size(), 1u);
    EXPECT_EQ(npm->commandRows()[0]->command().command, "npm cache clean --force");
    EXPECT_EQ(npm->itemRows()[0]->nameText(), "_cacache");
    EXPECT_EQ(npm->itemRows()[0]->secondLineText(), "");

    QTest::mouseClick(modules->header(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(modules->isExpanded());
    EXPECT_TRUE(modules->itemRows().empty());
}

TEST_F(RecommendationCardTest, AddRowOffersWhatIsNeitherCoveredNorRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> refused;  // by the guard
        std::vector<std::string> inBasket; // before the card opens
        AddRowState::Kind kind;
        QString title;
        std::vector<std::string> added; // what the button adds
    };
    const Case cases[] = {
        {"all addable",
         {},
         {},
         AddRowState::Kind::button,
         "Add to Clean Up",
         {"work/app2/node_modules", "work/app1/node_modules"}},
        {"one already in",
         {},
         {"work/app1/node_modules"},
         AddRowState::Kind::button,
         "Add Remaining to Clean Up",
         {"work/app2/node_modules"}},
        {"one refused",
         {"work/app2/node_modules"},
         {},
         AddRowState::Kind::button,
         "Add Remaining to Clean Up",
         {"work/app1/node_modules"}},
        {"folders above both in", {}, {"work/app1", "work/app2"}, AddRowState::Kind::inCleanUp, "", {}},
        {"all refused, none in",
         {"work/app1/node_modules", "work/app2/node_modules"},
         {},
         AddRowState::Kind::refused,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scan(c.refused);
        std::vector<NodeId> before;
        for (const std::string& path : c.inBasket)
            before.push_back(node(path));
        model->addToBasket(before);
        auto modules = card("js.node-modules");
        modules->setExpanded(true);

        const AddRowState state = addRowState(*model, modules->recommendation());
        EXPECT_EQ(state.kind, c.kind);
        if (c.kind != AddRowState::Kind::refused) {
            EXPECT_EQ(state.title, c.title);
        }
        EXPECT_EQ(modules->addButton()->isVisibleTo(modules.get()), c.kind == AddRowState::Kind::button);
        EXPECT_EQ(modules->inCleanUpLabel()->isVisibleTo(modules.get()),
                  c.kind == AddRowState::Kind::inCleanUp);
        if (c.kind != AddRowState::Kind::button) continue;
        EXPECT_EQ(modules->addButton()->text(), c.title);
        EXPECT_EQ(modules->addButton()->toolTip(),
                  "Collect these items for removal; nothing is removed before you confirm");

        QTest::mouseClick(modules->addButton(), Qt::LeftButton);
        std::vector<NodeId> added;
        for (const CleanupItem& item : model->basket())
            added.push_back(item.node);
        added.erase(added.begin(), added.begin() + static_cast<long>(before.size()));
        std::vector<NodeId> expected;
        for (const std::string& path : c.added)
            expected.push_back(node(path));
        EXPECT_EQ(added, expected);
        // The rows follow the basket at once.
        for (ItemRow* row : modules->itemRows())
            EXPECT_EQ(row->tagTexts().contains("In Clean Up"), model->basketItem(row->node()) != nullptr);
        if (c.refused.empty()) {
            EXPECT_FALSE(modules->addButton()->isVisibleTo(modules.get()));
            EXPECT_TRUE(modules->inCleanUpLabel()->isVisibleTo(modules.get()));
            EXPECT_EQ(modules->inCleanUpLabel()->text(), "In Clean Up");
        }
    }
}

TEST_F(RecommendationCardTest, ACardWhoseItemsAreAllRefusedSaysWhyAndPointsToItsCommand) {
    struct Case {
        const char* rule;
        std::vector<std::string> refused;
        bool hasCommand;
    };
    const Case cases[] = {
        {"js.npm-cache", {".npm/_cacache"}, true},
        {"js.node-modules", {"work/app1/node_modules", "work/app2/node_modules"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        scan(c.refused);
        auto owner = card(c.rule);
        owner->setExpanded(true);
        ASSERT_EQ(!owner->recommendation().commands.empty(), c.hasCommand);
        const NodeId first = owner->recommendation().items.front().node;
        const std::optional<QString> refusal = model->cleanupRefusal(first);
        ASSERT_TRUE(refusal);
        const QString expected = *refusal + (c.hasCommand ? " Use the command below instead." : "");
        EXPECT_EQ(addRowState(*model, owner->recommendation()).title, expected);
        EXPECT_TRUE(owner->refusalLabel()->isVisibleTo(owner.get()));
        EXPECT_EQ(owner->refusalLabel()->text(), expected);
        EXPECT_FALSE(owner->addButton()->isVisibleTo(owner.get()));
        EXPECT_FALSE(owner->inCleanUpRow()->isVisibleTo(owner.get()));

        // The disabled menu entry of each item tells the guard's reason.
        for (const Finding& item : owner->recommendation().items) {
            QMenu menu;
            owner->itemRow(item.node)->fillContextMenu(menu);
            QAction* add = nullptr;
            for (QAction* action : menu.actions())
                if (action->text() == "Add to Clean Up") add = action;
            ASSERT_TRUE(add);
            EXPECT_FALSE(add->isEnabled());
            EXPECT_EQ(add->toolTip(), *model->cleanupRefusal(item.node));
            EXPECT_TRUE(menu.toolTipsVisible());
            EXPECT_EQ(owner->itemRow(item.node)->accessibleDescription(), *model->cleanupRefusal(item.node));
        }
    }
    // Nothing refused and nothing in: the row offers the button, never a reason.
    scan();
    auto modules = card("js.node-modules");
    modules->setExpanded(true);
    EXPECT_FALSE(modules->refusalLabel()->isVisibleTo(modules.get()));
    for (ItemRow* row : modules->itemRows())
        EXPECT_TRUE(row->accessibleDescription().isEmpty());
}

TEST_F(RecommendationCardTest, InCleanUpCarriesACheckmarkAndAddingLeavesNoFocusRingBehind) {
    scan();
    auto modules = card("js.node-modules");
    modules->setExpanded(true);
    modules->resize(420, modules->sizeHint().height());
    modules->show();
    modules->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(modules.get()));
    QTest::mouseClick(modules->addButton(), Qt::LeftButton);
    ASSERT_TRUE(modules->inCleanUpRow()->isVisibleTo(modules.get()));
    auto* check = modules->inCleanUpRow()->findChild<SecondarySymbol*>();
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->pixmap().isNull());
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<HoverIconButton*>(focused), nullptr)
        << "focus went to " << (focused ? focused->metaObject()->className() : "nothing");
}

// The guard refuses a toolchain's documentation folder: the card offers no add row, only the
// command of each item, filled for it.
TEST_F(RecommendationCardTest, ACardOfRefusedItemsShowsTheirCommands) {
    for (const char* toolchain : {"stable-x86_64-unknown-linux-gnu", "nightly-x86_64-unknown-linux-gnu"})
        fixture.home.write(std::string(".rustup/toolchains/") + toolchain + "/share/doc/rust/html/index.html",
                           std::string(toolchain[0] == 's' ? 60'000 : 30'000, 'd'));
    scan();
    auto docs = card("rust.docs");
    docs->setExpanded(true);
    EXPECT_EQ(addRowState(*model, docs->recommendation()).kind, AddRowState::Kind::refused);
    EXPECT_FALSE(docs->addButton()->isVisibleTo(docs.get()));
    EXPECT_EQ(docs->refusalLabel()->text(),
              *model->cleanupRefusal(docs->recommendation().items.front().node) +
                  " Use the command below instead.");
    QStringList commands;
    for (CommandRow* row : docs->commandRows())
        commands << QString::fromStdString(row->command().command);
    EXPECT_EQ(
        commands,
        (QStringList{"rustup component remove rust-docs --toolchain stable-x86_64-unknown-linux-gnu",
                     "rustup component remove rust-docs --toolchain nightly-x86_64-unknown-linux-gnu"}));
    // Items that can be added keep their commands to the inspector.
    auto npm = card("js.npm-cache");
    EXPECT_EQ(cardCommands(*model, npm->recommendation()), npm->recommendation().commands);
}

TEST_F(RecommendationCardTest, ItemMenuNamesTheCleanUpStateOfItsItem) {
    scan({"work/app2/node_modules"});
    model->addToBasket({node("work/native")});
    struct Case {
        const char* rule;
        std::string item;
        QStringList expected;
    };
    const QStringList head{"Open in File Manager", "Show in File Manager", "Preview", "Copy Path", "-"};
    const QString hide = "Don't Suggest This Folder Again";
    const Case cases[] = {
        {"js.node-modules", "work/app1/node_modules", head + QStringList{"Add to Clean Up", "-", hide}},
        {"js.node-modules", "work/app2/node_modules", head + QStringList{"Add to Clean Up (off)", "-", hide}},
        {"cpp.cmake-build", "work/native/build",
         head + QStringList{"Folder Above Is in Clean Up (off)", "-", hide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto owner = card(c.rule);
        owner->setExpanded(true);
        ItemRow* row = owner->itemRow(node(c.item));
        ASSERT_TRUE(row);
        QMenu menu;
        row->fillContextMenu(menu);
        EXPECT_EQ(menuTexts(menu), c.expected);
    }
    model->addToBasket({node("work/app1/node_modules")});
    auto modules = card("js.node-modules");
    modules->setExpanded(true);
    QMenu menu;
    modules->itemRow(node("work/app1/node_modules"))->fillContextMenu(menu);
    EXPECT_TRUE(menuTexts(menu).contains("Remove from Clean Up"));
    for (QAction* action : menu.actions())
        if (action->text() == "Remove from Clean Up") action->trigger();
    EXPECT_EQ(model->basketItem(node("work/app1/node_modules")), nullptr);
}

TEST_F(RecommendationCardTest, RowsFollowTheSelectionAndAClickSelects) {
    scan();
    auto modules = card("js.node-modules");
    modules->resize(500, 400);
    modules->setExpanded(true);
    ItemRow* app1 = modules->itemRow(node("work/app1/node_modules"));
    ItemRow* app2 = modules->itemRow(node("work/app2/node_modules"));
    model->select(app1->node());
    EXPECT_TRUE(app1->isSelected());
    EXPECT_FALSE(app2->isSelected());
    QTest::mouseClick(app2, Qt::LeftButton, {}, QPoint(30, app2->height() / 2));
    EXPECT_EQ(model->selection(), app2->node());
    EXPECT_FALSE(app1->isSelected());
    EXPECT_TRUE(app2->isSelected());
    model->select(node("work"));
    EXPECT_FALSE(app2->isSelected());
}

TEST_F(RecommendationCardTest, TheFinderButtonFollowsTheItemsKind) {
    fixture.home.write(".xsession-errors", std::string(30'000, 'e'));
    scan();
    struct Case {
        const char* rule;
        QString symbol;
        QString tooltip;
        bool opensFolder;
    };
    const Case cases[] = {
        {"js.npm-cache", "folder", "Open this folder in the file manager to check what's inside", true},
        {"sys.xsession-errors", "magnifyingglass", "Show this file in the file manager", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        auto owner = card(c.rule);
        owner->setExpanded(true);
        ItemRow* row = owner->itemRows().at(0);
        EXPECT_EQ(row->finderButton()->symbol(), c.symbol);
        EXPECT_EQ(row->finderButton()->toolTip(), c.tooltip);
        QMenu menu;
        row->fillContextMenu(menu);
        EXPECT_EQ(menu.actions()[0]->text() == "Open in File Manager", c.opensFolder);
    }
}

} // namespace
} // namespace quill
