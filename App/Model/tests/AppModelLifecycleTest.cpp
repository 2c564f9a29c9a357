#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/PathPattern.h"
#include "ScanCore/testing/TestTree.h"

#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = AppModel::Phase::Kind;

// A home with an npm cache (a recommended folder) and a project.
class ScannedHome : public ::testing::Test {
  protected:
    void SetUp() override {
        writeHomeWithNpmCache(home);
        home.write("work/notes.txt", std::string(9'000, 't'));
        home.write("work/photo.jpg", std::string(30'000, 'p'));
    }
    TempDir home;
};

TEST_F(ScannedHome, AScanIsAppliedAndAnalysed) {
    AppModel model(testServices(home.path()));
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    model.startScan(home.path());
    EXPECT_TRUE(model.phase().is(Kind::scanning));
    ASSERT_TRUE(model.phase().scanner);
    ASSERT_TRUE(waitUntil([&] { return model.knowledge() != nullptr; }));

    EXPECT_TRUE(model.phase().is(Kind::ready));
    EXPECT_EQ(phases.count(), 2);
    EXPECT_EQ(model.scanID(), 1);
    EXPECT_EQ(model.lastScanPath(), home.path());
    ASSERT_TRUE(model.tree() && model.fileTypes());
    EXPECT_EQ(model.tree()->rootPath(), home.path());
    const Finding* npm = model.knowledge()->finding(nodeAt(model, home / ".npm/_cacache"));
    ASSERT_NE(npm, nullptr);
    EXPECT_EQ(npm->rule.id, "js.npm-cache");
}

// Rules that cannot be read and an analysis that throws both leave the model showing the scan
// with an empty report and no message; unreadable rules are not read again for the next scan.
TEST_F(ScannedHome, AFailedRuleLoadOrAnalysisGivesAnEmptyReport) {
    struct Case {
        const char* name;
        bool rulesFail;
        bool analysisThrows;
    };
    for (const Case& c : {Case{"rule files that cannot be read", true, false},
                          Case{"an analysis that throws", false, true}}) {
        SCOPED_TRACE(c.name);
        AppModel::Services services = testServices(home.path());
        auto loads = std::make_shared<std::atomic<int>>(0);
        services.loadRules = [loads, fails = c.rulesFail] {
            ++*loads;
            if (fails) throw KnowledgeBase::RuleFileError("npm.json", "not JSON");
            return KnowledgeBase::resourceRules();
        };
        if (c.analysisThrows)
            services.analyze = [](const FileTree&, const std::vector<Rule>&, const KnowledgeEnvironment&,
                                  uint64_t, const HiddenSuggestions&) -> KnowledgeReport {
                throw PathPattern::Invalid("[", "unclosed class");
            };
        AppModel model(std::move(services));
        for (int scan = 0; scan < 2; ++scan) {
            ASSERT_TRUE(scanAndAnalyse(model, home.path()));
            EXPECT_TRUE(model.phase().is(Kind::ready));
            EXPECT_TRUE(model.phase().message.isEmpty());
            EXPECT_TRUE(model.knowledge()->findings().empty());
            EXPECT_TRUE(model.knowledge()->recommendations().empty());
            EXPECT_EQ(model.knowledge()->finding(nodeAt(model, home / ".npm/_cacache")), nullptr);
        }
        EXPECT_EQ(*loads, 1);
    }
}

TEST_F(ScannedHome, ViewsToldOfANewTreeFindNothingOfTheOldOneBesideIt) {
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    model.select(nodeAt(model, home / "work/notes.txt"));
    model.zoomTo(nodeAt(model, home / "work"));
    model.setHoveredNode(nodeAt(model, home / "work/photo.jpg"));
    model.addToBasket({nodeAt(model, home / "work")});
    int calls = 0;
    QObject::connect(&model, &AppModel::treeChanged, &model, [&] {
        ++calls;
        EXPECT_EQ(model.knowledge(), nullptr);
        EXPECT_TRUE(model.basket().empty());
        EXPECT_EQ(model.selection(), std::nullopt);
        EXPECT_EQ(model.treemapRoot(), 0);
        EXPECT_EQ(model.hoveredNode(), std::nullopt);
    });
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    EXPECT_EQ(calls, 1);
}

TEST_F(ScannedHome, StaleResultsAreDropped) {
    TempDir other;
    other.write("only-here", "x");
    struct Case {
        const char* name;
        std::function<void(AppModel&)> interrupt; // runs while the first work is in flight
        Kind expectedPhase;
        std::string expectedRoot; // empty: no tree
    };
    const Case cases[] = {
        {"a second scan", [&](AppModel& m) { m.startScan(other.path()); }, Kind::ready, other.path()},
        {"a scan of a missing path", [&](AppModel& m) { m.startScan(home / "missing"); }, Kind::failed, ""},
        {"going back to start", [](AppModel& m) { m.goToStart(); }, Kind::start, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel model(testServices(home.path()));
        model.startScan(home.path());
        c.interrupt(model);
        ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(model.phase().is(c.expectedPhase));
        if (c.expectedRoot.empty()) {
            EXPECT_EQ(model.tree(), nullptr);
            EXPECT_EQ(model.scanID(), 0);
        } else {
            ASSERT_NE(model.tree(), nullptr);
            EXPECT_EQ(model.tree()->rootPath(), c.expectedRoot);
            EXPECT_EQ(model.scanID(), 1);
        }
    }
}

TEST_F(ScannedHome, AFailedStartKeepsTheShownResultUntilBack) {
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    model.addToBasket({nodeAt(model, home / "work")});
    QUuid before = model.scanToken();

    model.startScan(home / "missing");
    EXPECT_TRUE(model.phase().is(Kind::failed));
    EXPECT_EQ(model.phase().message.toStdString(), "Path not found: " + (home / "missing"));
    EXPECT_NE(model.scanToken(), before);
    EXPECT_NE(model.tree(), nullptr);
    EXPECT_NE(model.knowledge(), nullptr);
    EXPECT_EQ(model.basket().size(), 1u);
    EXPECT_EQ(model.lastScanPath(), home.path());

    model.goToStart();
    EXPECT_TRUE(model.phase().is(Kind::start));
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.knowledge(), nullptr);
    EXPECT_TRUE(model.basket().empty());
    EXPECT_EQ(model.lastScanPath(), home.path()); // Rescan still works
}

TEST_F(ScannedHome, StoppingShowsThePartialTreeAndClearsAPendingCleanUp) {
    writeWideTree(home);
    AppModel model(testServices(home.path()));
    model.startScan(home.path());
    model.setShowingCleanup(true); // "Clean Up…" chosen while scanning
    model.stopScan();
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::ready); }));
    EXPECT_FALSE(model.showingCleanup());
    ASSERT_NE(model.tree(), nullptr);
    EXPECT_TRUE(model.tree()->statistics().wasCancelled);
    EXPECT_LT(model.tree()->statistics().directories, 4000);
}

TEST_F(ScannedHome, ChangingTheMinimumSizeReEvaluatesOnlyWhileAResultIsShown) {
    AppModel model(testServices(home.path()));
    model.setMinimumRecommendationSize(5); // nothing shown: no evaluation, no new token
    EXPECT_EQ(model.knowledge(), nullptr);
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    EXPECT_EQ(model.knowledge()->minimumSize(), 5u); // the scan's evaluation read the new size

    QUuid shown = model.scanToken();
    model.setMinimumRecommendationSize(5); // equal: nothing
    EXPECT_EQ(model.scanToken(), shown);
    EXPECT_NE(model.knowledge(), nullptr);

    model.setMinimumRecommendationSize(100);
    model.setMinimumRecommendationSize(1'000'000'000);
    EXPECT_NE(model.scanToken(), shown);
    EXPECT_EQ(model.knowledge(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model.knowledge() && !model.isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.knowledge()->minimumSize(), 1'000'000'000u); // only the last one is stored
    EXPECT_TRUE(model.knowledge()->recommendations().empty());
}

TEST_F(ScannedHome, HidingDuringAnEvaluationRegroupsTheArrivingReport) {
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    ASSERT_FALSE(model.knowledge()->recommendations().empty());
    Recommendation npm = model.knowledge()->recommendations().front();

    model.setMinimumRecommendationSize(1); // an evaluation starts
    model.hideRecommendation(npm);         // while it runs: saved, nothing to regroup
    EXPECT_EQ(model.knowledge(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model.knowledge() != nullptr; }));
    for (const Recommendation& shown : model.knowledge()->recommendations())
        EXPECT_NE(shown.id, npm.id);
    ASSERT_EQ(model.knowledge()->hiddenRecommendations().size(), 1u);
}

TEST_F(ScannedHome, HiddenListsAreSavedReadBackAndRefiltered) {
    auto restart = [&] {
        appSettings().sync();
        useSettingsFile(settingsFilePath());
        return std::make_unique<AppModel>(testServices(home.path()));
    };
    auto model = restart();
    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    const Recommendation npm = model->knowledge()->recommendations().front();
    QSignalSpy hiddenSpy(model.get(), &AppModel::hiddenChanged);

    model->hideFolder(npm.items.front(), npm);
    EXPECT_EQ(hiddenSpy.count(), 1);
    EXPECT_TRUE(model->knowledge()->recommendations().empty());
    EXPECT_EQ(model->knowledge()->hiddenItems().size(), 1u);
    model->hideRecommendation(npm);
    model->hideRecommendation(npm); // replaces the entry and saves again
    EXPECT_EQ(hiddenSpy.count(), 3);

    model = restart();
    EXPECT_EQ(model->hidden().recommendations.at(QString::fromStdString(npm.id)),
              QString::fromStdString(npm.title));
    EXPECT_EQ(model->hidden().folders.at(home / ".npm/_cacache"), QString::fromStdString(npm.title));

    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    EXPECT_TRUE(model->knowledge()->recommendations().empty());
    QSignalSpy unhideSpy(model.get(), &AppModel::hiddenChanged);
    model->unhideFolder(home / ".npm/_cacache");
    model->unhideRecommendation("rule:not-hidden"); // no change, saved and refiltered anyway
    model->unhideRecommendation(QString::fromStdString(npm.id));
    EXPECT_EQ(unhideSpy.count(), 2);
    ASSERT_EQ(model->knowledge()->recommendations().size(), 1u);
    EXPECT_EQ(model->knowledge()->recommendations().front().id, npm.id);
    model = restart();
    EXPECT_TRUE(model->hidden().recommendations.empty() && model->hidden().folders.empty());
}

TEST(AppModelHidden, AFolderIsHiddenOnlyWithATree) {
    resetSettings();
    TempDir home;
    AppModel model(testServices(home.path()));
    Finding finding;
    Recommendation recommendation;
    recommendation.title = "npm cache";
    model.hideFolder(finding, recommendation);
    EXPECT_TRUE(model.hidden().folders.empty());
    EXPECT_FALSE(appSettings().contains("hiddenFolders"));
}

struct NotifyCase {
    const char* name;
    std::function<void(AppModel&)> change;
    const char* signal; // SIGNAL() text
    int expected;
};

TEST_F(ScannedHome, FieldsNotifyOnlyOnChangeWhereTheyHaveEquality) {
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    const NodeId work = nodeAt(model, home / "work");
    const NotifyCase cases[] = {
        {"equal selection", [](AppModel& m) { m.select(std::nullopt); }, SIGNAL(selectionChanged()), 0},
        {"new selection", [&](AppModel& m) { m.select(work); }, SIGNAL(selectionChanged()), 1},
        {"equal zoom root", [](AppModel& m) { m.setTreemapRoot(0); }, SIGNAL(treemapRootChanged()), 0},
        {"equal hover", [](AppModel& m) { m.setHoveredNode(std::nullopt); }, SIGNAL(hoveredNodeChanged()), 0},
        {"new hover", [&](AppModel& m) { m.setHoveredNode(work); }, SIGNAL(hoveredNodeChanged()), 1},
        {"equal cleanup", [](AppModel& m) { m.setShowingCleanup(false); }, SIGNAL(showingCleanupChanged()),
         0},
        {"command, twice the same",
         [](AppModel& m) {
             PendingCommand c;
             m.setCommandToRun(c);
             m.setCommandToRun(c);
         },
         SIGNAL(commandToRunChanged()), 2},
        {"equal notice twice",
         [](AppModel& m) {
             m.dismissNotice("partial");
             m.dismissNotice("partial");
         },
         SIGNAL(dismissedNoticesChanged()), 1},
        {"equal access", [](AppModel& m) { m.setHasFullDiskAccess(m.hasFullDiskAccess()); },
         SIGNAL(hasFullDiskAccessChanged()), 0},
        {"refiltering always stores a report", [](AppModel& m) { m.saveHiddenAndRefilter(); },
         SIGNAL(knowledgeChanged()), 1},
    };
    for (const NotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(&model, c.signal);
        c.change(model);
        EXPECT_EQ(spy.count(), c.expected);
    }
}

TEST(AppModelInspector, HidingMarksItClosedByTheUser) {
    resetSettings();
    TempDir home;
    const struct {
        bool from, to, expectedClosed;
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, false}, {true, true, false}};
    for (const auto& c : cases) {
        AppModel model(testServices(home.path()));
        model.setShowInspector(c.from);
        model.setShowInspector(c.to);
        EXPECT_EQ(model.inspectorClosedByUser(), c.expectedClosed) << c.from << " -> " << c.to;
    }
}

TEST_F(ScannedHome, SelectingShowsTheInspectorUntilTheUserClosesIt) {
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    const NodeId notes = nodeAt(model, home / "work/notes.txt");
    model.select(notes);
    EXPECT_TRUE(model.showInspector());
    model.setShowInspector(false);
    model.select(nodeAt(model, home / "work/photo.jpg"));
    EXPECT_FALSE(model.showInspector());
    model.select(std::nullopt);
    EXPECT_FALSE(model.showInspector());

    ASSERT_TRUE(scanAndAnalyse(model, home.path())); // a new result clears the flag
    EXPECT_FALSE(model.inspectorClosedByUser());
    model.select(nodeAt(model, home / "work"));
    EXPECT_TRUE(model.showInspector());
}

} // namespace
} // namespace quill

namespace quill {
namespace {

using namespace quill::testing;

// Only root reads every folder, so only root counts as having full access; the unreadable-folder
// texts then name the user's permissions, never an access grant this system does not have.
TEST(AppModelAccess, OnlyRootHasFullAccess) {
    EXPECT_EQ(probeFullDiskAccess(), ::geteuid() == 0);
    const ChildReport child = runInChild(ChildSetup::unprivileged, [] {
        return probeFullDiskAccess() ? std::string("granted to a user who is not root") : std::string();
    });
    if (child.skipped) GTEST_SKIP() << child.message;
    EXPECT_EQ(child.message, "");

    TempDir home;
    AppModel::Services services = testServices(home.path());
    services.fullDiskAccessProbe = [] { return false; };
    AppModel user(services);
    EXPECT_EQ(user.unreadableExplanation(), "Couldn't be read. Your user has no permission to read it.");
    services.fullDiskAccessProbe = [] { return true; };
    AppModel root(services);
    root.startScan(home.path());
    EXPECT_EQ(root.unreadableExplanation(), "Protected by the system. Even root can't read it.");
    ASSERT_TRUE(waitUntil([&] { return root.knowledge() != nullptr; }));
}

} // namespace
} // namespace quill
