#include "App/Model/CleanupRun.h"

#include "App/Model/tests/CleanupRunFixture.h"
#include "App/Model/tests/ModelFixture.h"

#include <QSignalSpy>
#include <cerrno>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = CleanupOutcome::Kind;

class CleanupRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            home.write(std::string("work/") + name, std::string(5'000, 'x'));
        model = std::make_unique<AppModel>(testServices(home.path()));
        ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            nodes[name] = nodeAt(*model, home / (std::string("work/") + name));
        remover = std::make_shared<FakeRemover>();
        model->cleanupRun().setServices({remover, ActionLog(logPath)});
    }
    CleanupItem item(const std::string& name, RemovalMethod method = RemovalMethod::trash,
                     std::optional<Safety> safety = std::nullopt) {
        CleanupItem made;
        made.node = nodes.at(name);
        made.path = home / ("work/" + name);
        made.title = "Item " + name;
        made.size = model->tree()->allocatedSize(made.node);
        made.safety = safety;
        made.method = method;
        return made;
    }
    // Puts the items in the Clean Up list, so the test sees which ones leave it.
    std::vector<CleanupItem> collect(std::vector<CleanupItem> items) {
        std::vector<NodeId> nodes;
        for (const CleanupItem& i : items)
            nodes.push_back(i.node);
        model->addToBasket(nodes);
        return items;
    }
    std::vector<std::string> basketNames() const {
        std::vector<std::string> names;
        for (const CleanupItem& i : model->basket())
            names.push_back(i.path.substr(i.path.find_last_of('/') + 1));
        return names;
    }
    bool removedFromTree(const std::string& name) const {
        // A removed node is no longer found by its path.
        return model->tree()->isRemoved(nodes.at(name));
    }
    bool runEnds() {
        return waitUntil([&] { return !model->cleanupRun().isRunning(); });
    }

    TempDir home;
    TempDir state;
    std::string logPath = state / "Quillstead/Cleanup.log";
    std::unique_ptr<AppModel> model;
    std::shared_ptr<FakeRemover> remover;
    std::map<std::string, NodeId> nodes;
};

TEST_F(CleanupRunTest, RemovesItemByItemLogsEachAndHandsTheResultsToTheModel) {
    CleanupRun& run = model->cleanupRun();
    remover->failWith("c.txt", RemovalError::system(std::make_error_code(std::errc::permission_denied)));
    remover->failWith("d.txt", RemovalError::system(std::make_error_code(std::errc::io_error)));
    auto items =
        collect({item("a.txt"), item("b.txt", RemovalMethod::delete_, Safety::regenerates), item("c.txt"),
                 item("d.txt"), item("e.txt"), item("f.txt", RemovalMethod::delete_, Safety::caution)});
    ::unlink((home / "work/e.txt").c_str()); // gone since it was collected
    std::vector<CleanupRun::Progress> seen;
    QObject::connect(&run, &CleanupRun::progressChanged, [&] { seen.push_back(run.progress()); });
    QSignalSpy removing(&run, &CleanupRun::removingChanged);
    const int64_t revision = model->treeRevision();

    ASSERT_TRUE(run.start(items));
    EXPECT_TRUE(run.isRemoving());
    EXPECT_FALSE(run.start(items)) << "a second run while one is under way";
    ASSERT_TRUE(runEnds());

    std::vector<CleanupRun::Progress> expected{{0, 6, "Item a.txt"}, {0, 6, "a.txt"}, {1, 6, "b.txt"},
                                               {2, 6, "c.txt"},      {3, 6, "d.txt"}, {4, 6, "e.txt"},
                                               {5, 6, "f.txt"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(removing.count(), 2);
    EXPECT_FALSE(run.isRemoving());
    ASSERT_EQ(run.results().size(), 6u);
    const Kind kinds[] = {Kind::trashed, Kind::deleted, Kind::needsAdministrator,
                          Kind::failed,  Kind::failed,  Kind::failed};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(run.results()[i].item, items[i]);
        EXPECT_EQ(run.results()[i].outcome.kind(), kinds[i]) << i;
    }
    EXPECT_EQ(run.results()[4].outcome.reason(), "It no longer exists.");
    EXPECT_EQ(run.results()[5].outcome.reason(), "Only the Trash is allowed for this item.");
    EXPECT_EQ(remover->calls(),
              (std::vector<std::string>{"trash a.txt", "delete b.txt", "trash c.txt", "trash d.txt"}));

    EXPECT_EQ(model->treeRevision(), revision + 1);
    EXPECT_TRUE(removedFromTree("a.txt"));
    EXPECT_TRUE(removedFromTree("b.txt"));
    EXPECT_FALSE(removedFromTree("c.txt"));
    EXPECT_EQ(basketNames(), (std::vector<std::string>{"c.txt", "d.txt", "e.txt", "f.txt"}));

    auto lines = logLines(logPath);
    ASSERT_EQ(lines.size(), 6u);
    const char* actions[] = {"trash", "delete", "trash", "trash", "trash", "delete"};
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(lines[i].size(), 4u);
        EXPECT_EQ(lines[i][0], actions[i]);
        EXPECT_FALSE(lines[i][1].empty());
        EXPECT_EQ(lines[i][2], items[i].path);
    }
    EXPECT_EQ(lines[0][3], "done");
    EXPECT_EQ(lines[2][3].rfind("needs administrator: ", 0), 0u) << lines[2][3];
    EXPECT_EQ(lines[4][3], "failed: It no longer exists.");
}

TEST_F(CleanupRunTest, StopDuringItemTwoOfFiveFinishesItAndAttemptsNoMore) {
    CleanupRun& run = model->cleanupRun();
    auto items = collect({item("a.txt"), item("b.txt"), item("c.txt"), item("d.txt"), item("e.txt")});
    remover->hold("b.txt");
    ASSERT_TRUE(run.start(items));
    ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt("b.txt"); }));
    ASSERT_TRUE(waitUntil([&] { return run.progress() == CleanupRun::Progress{1, 5, "b.txt"}; }));
    run.stop();
    EXPECT_TRUE(run.isRunning()) << "the item under way is finished first";
    remover->release("b.txt");
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(run.results().size(), 2u);
    EXPECT_EQ(run.results()[1].item.path, items[1].path);
    EXPECT_EQ(run.results()[1].outcome.kind(), Kind::trashed);
    EXPECT_EQ(remover->calls(), (std::vector<std::string>{"trash a.txt", "trash b.txt"}));
    EXPECT_EQ(basketNames(), (std::vector<std::string>{"c.txt", "d.txt", "e.txt"}));
    EXPECT_EQ(logLines(logPath).size(), 2u);

    // The next run starts afresh, not stopped.
    ASSERT_TRUE(run.start({items[2]}));
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(run.results().size(), 1u);
    EXPECT_EQ(run.finishedRuns(), 2);
}

TEST_F(CleanupRunTest, ARunThatOutlivesItsScanIsOnlyLogged) {
    CleanupRun& run = model->cleanupRun();
    remover->hold("a.txt");
    ASSERT_TRUE(run.start({item("a.txt")}));
    ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt("a.txt"); }));
    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    const int64_t revision = model->treeRevision();
    remover->release("a.txt");
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(run.results().size(), 1u);
    EXPECT_EQ(model->treeRevision(), revision);
    EXPECT_FALSE(removedFromTree("a.txt"));
    ASSERT_EQ(logLines(logPath).size(), 1u);
    EXPECT_EQ(logLines(logPath)[0][3], "done");
}

TEST_F(CleanupRunTest, RetriesAsAdministratorReplaceTheirResultAndReachTheModel) {
    CleanupRun& run = model->cleanupRun();
    auto denied = RemovalError::system(std::make_error_code(std::errc::permission_denied));
    remover->failWith("b.txt", denied);
    remover->failWith("c.txt", denied);
    auto items = collect({item("a.txt"), item("b.txt", RemovalMethod::trash, Safety::regenerates),
                          item("c.txt", RemovalMethod::trash, Safety::safe)});
    ASSERT_TRUE(run.start(items));
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(run.results()[1].outcome.kind(), Kind::needsAdministrator);
    remover->failAdministratorWith("c.txt", RemovalError::cancelled());

    struct Case {
        const char* name;
        CleanupResult result;
        Kind kind;
        std::string reason;
        int replaces; // index in the results, or -1 when no result has the path
        bool removed;
    };
    CleanupResult outside{item("d.txt", RemovalMethod::trash, Safety::safe),
                          CleanupOutcome::needsAdministrator("x")};
    const Case cases[] = {
        {"a matching path", run.results()[1], Kind::deleted, "", 1, true},
        {"no matching path", outside, Kind::deleted, "", -1, true},
        {"a cancelled password prompt", run.results()[2], Kind::needsAdministrator, "Cancelled.", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.result.item.path.substr(c.result.item.path.find_last_of('/') + 1);
        const auto before = run.results();
        const size_t lines = logLines(logPath).size();
        remover->hold(name);
        ASSERT_TRUE(run.retry(c.result));
        EXPECT_TRUE(run.isRetrying(c.result.item.path));
        EXPECT_TRUE(run.isRemoving());
        EXPECT_FALSE(run.retry(c.result)) << "a second press while it runs";
        ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt(name); }));
        remover->release(name);
        ASSERT_TRUE(waitUntil([&] { return !run.isRetrying(c.result.item.path); }));

        EXPECT_FALSE(run.isRemoving());
        auto expected = before;
        if (c.replaces >= 0) {
            CleanupItem asDelete = c.result.item;
            asDelete.method = RemovalMethod::delete_;
            expected[c.replaces] = {asDelete, c.kind == Kind::deleted
                                                  ? CleanupOutcome::deleted()
                                                  : CleanupOutcome::needsAdministrator(c.reason)};
        }
        EXPECT_EQ(run.results(), expected);
        EXPECT_EQ(removedFromTree(name), c.removed);
        auto log = logLines(logPath);
        ASSERT_EQ(log.size(), lines + 1);
        EXPECT_EQ(log.back()[0], "delete (admin)");
        EXPECT_EQ(log.back()[3], c.removed ? "done" : "needs administrator: Cancelled.");
    }
    EXPECT_EQ(basketNames(), (std::vector<std::string>{"c.txt"}));
}

} // namespace
} // namespace quill
