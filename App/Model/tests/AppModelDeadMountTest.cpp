#include "App/Model/tests/ModelFixture.h"
#include "Platform/AbandonedThreads.h"
#include "ScanCore/testing/HangingFileSystem.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = AppModel::Phase::Kind;

// Mounts need a private mount namespace of the whole process, which the ctest entry
// QuillModelDeadMounts gives (App/testing/in-private-mounts.sh).
class DeadMount : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariable("QUILL_PRIVATE_MOUNTS") != QLatin1String("1"))
            GTEST_SKIP() << "needs a private mount namespace (ctest -R QuillModelDeadMounts)";
        if (std::string why = HangingFileSystem::unavailable(); !why.empty()) GTEST_SKIP() << why;
        resetSettings();
        ::mkdir((home / "mnt").c_str(), 0755);
        fuse = std::make_unique<HangingFileSystem>(home / "mnt", home / "stop");
        ASSERT_TRUE(fuse->mounted());
        // A hang guard: a main thread held by the mount ends the run instead of freezing it.
        ::alarm(120);
    }
    void TearDown() override { ::alarm(0); }

    // How long the main thread went without answering until `done` held (or `limit` passed):
    // the longest gap between ticks of a 20 ms timer.
    static qint64 longestGap(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, gap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gap = std::max(gap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(20);
        waitUntil(done, limit);
        return std::max(gap, clock.elapsed() - last);
    }

    TempDir home;
    std::unique_ptr<HangingFileSystem> fuse;
};

TEST_F(DeadMount, AScanOfAFolderThatDoesNotAnswerFailsAfterItsTimeOrWhenStopped) {
    AppModel model(testServices(home.path()));
    fuse->stopAnswering();
    const std::string path = home / "mnt/ok";

    model.startScan(path); // returns although realpath on the mount never does
    ASSERT_TRUE(model.phase().is(Kind::scanning));
    EXPECT_FALSE(model.phase().scanner);
    EXPECT_EQ(model.phase().requestedPath, path);
    EXPECT_LT(longestGap([] { return false; }, std::chrono::milliseconds(500)), 300)
        << "the main thread waited";
    model.stopScan();
    EXPECT_TRUE(model.phase().is(Kind::failed));
    EXPECT_EQ(model.phase().message, "The folder didn't answer.");

    // Left alone, the wait ends by itself.
    model.startScan(path);
    QElapsedTimer waited;
    waited.start();
    EXPECT_LT(longestGap([&] { return !model.phase().is(Kind::scanning); }), 1000);
    EXPECT_TRUE(model.phase().is(Kind::failed));
    EXPECT_EQ(model.phase().message, "The folder didn't answer.");
    EXPECT_GE(waited.elapsed(), AppModel::folderAnswerTimeLimit - 100);
    EXPECT_FALSE(model.lastScanPath()) << "no scanner was ever made";
    model.shutdown();
}

TEST_F(DeadMount, StopShowsThePartialTreeWhileAWorkerWaitsOnTheMount) {
    AppModel model(testServices(home.path()));
    model.startScan(home / "mnt"); // mnt/hang never lists
    ASSERT_TRUE(waitForFolderAnswer(model));
    ASSERT_TRUE(model.phase().scanner);
    auto scanner = model.phase().scanner;
    EXPECT_LT(longestGap([&] { return scanner->progress().directoryCount() >= 2; }), 1000);
    EXPECT_TRUE(model.phase().is(Kind::scanning));
    fuse->stopAnswering(); // and now the rest of the mount dies as well

    model.stopScan();
    QElapsedTimer stopped;
    stopped.start();
    EXPECT_LT(longestGap([&] { return model.phase().is(Kind::ready); }), 1000);
    ASSERT_TRUE(model.phase().is(Kind::ready));
    EXPECT_LT(stopped.elapsed(), 5000); // a hang guard; the scan waits one second
    const FileTree& tree = *model.tree();
    EXPECT_TRUE(tree.statistics().wasCancelled);
    ASSERT_TRUE(tree.nodeForPath(home / "mnt/ok"));
    EXPECT_EQ(tree.children(*tree.nodeForPath(home / "mnt/ok")).size(), 3u);
    EXPECT_TRUE(tree.children(*tree.nodeForPath(home / "mnt/hang")).empty());
    EXPECT_FALSE(abandonedThreads().empty());

    QElapsedTimer quitting;
    quitting.start();
    model.shutdown();
    EXPECT_LT(quitting.elapsed(), 2000);
}

} // namespace
} // namespace quill
