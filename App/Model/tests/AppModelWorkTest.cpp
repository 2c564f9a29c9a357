#include "App/Model/tests/ModelFixture.h"
#include "Knowledge/ProcessRunner.h"
#include "Platform/ProcessLauncher.h"

#include <gtest/gtest.h>
#include <thread>

namespace quill {
namespace {

using namespace quill::testing;

TEST(AppModelWork, QuittingDuringAScanCancelsItWithoutWaitingForTheWholeTree) {
    resetSettings();
    TempDir home;
    for (int i = 0; i < 200; ++i)
        home.write("many/" + std::to_string(i) + "/f", "x");
    auto model = std::make_unique<AppModel>(testServices(home.path()));
    model->startScan("/usr");
    model->startScan(home.path());
    model->shutdown();
    EXPECT_FALSE(model->isBusy());
    model->startScan(home.path()); // after shutdown nothing starts
    EXPECT_FALSE(model->isBusy());
    model.reset();
}

TEST(AppModelWork, AToolStillRunningWhenTheProgramQuitsIsEnded) {
    auto token = std::make_shared<CancelToken>();
    ProcessRunner runner(15.0, token);
    std::optional<std::string> output = std::string("not yet");
    std::thread tool([&] { output = runner.run("/bin/sleep", {"30"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    token->cancel();
    tool.join();
    EXPECT_EQ(output, std::nullopt);
    EXPECT_EQ(runner.run("/bin/echo", {"late"}), std::nullopt); // nothing starts once cancelled

    ProcessRunner fresh(15.0, std::make_shared<CancelToken>());
    EXPECT_EQ(fresh.run("/bin/echo", {"hi"}), "hi\n");
    EXPECT_EQ(fresh.run("/bin/false", {}), std::nullopt);
    EXPECT_EQ(fresh.run("/no/such/tool", {}), std::nullopt);
}

TEST(AppModelWork, OnlyAVolumeRootHasAnExpectedSize) {
    resetSettings();
    TempDir home;
    AppModel model(testServices(home.path()));
    ScanEstimate root = model.makeScanEstimate("/");
    ASSERT_TRUE(root.expectedBytes);
    EXPECT_GT(*root.expectedBytes, 0u);
    EXPECT_TRUE(root.started.isValid());
    EXPECT_FALSE(model.makeScanEstimate(home.path()).expectedBytes);
}

} // namespace
} // namespace quill
