#include "App/Recommendations/CommandRow.h"

#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/CommandText.h"
#include "App/Widgets/HoverControls.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using namespace std::chrono_literals;

Rule::Command command(std::optional<bool> runnable) {
    Rule::Command c;
    c.command = "rm -rf '/tmp/a b'/cache";
    c.explanation = "Removes the cache; the tool fills it again when it needs it.";
    c.runnable = runnable;
    return c;
}

class CommandRowTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }
    void TearDown() override { CommandRow::setCopiedInterval(1500ms); }
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    AppModel model{testServices("/nonexistent-home", desktop)};
};

TEST_F(CommandRowTest, ShowsTheCommandAndItsExplanationAndRunOnlyWhenRunnable) {
    struct Case {
        std::optional<bool> runnable;
        bool showsRun;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.runnable ? (*c.runnable ? "true" : "false") : "absent");
        CommandRow row(&model, command(c.runnable));
        EXPECT_EQ(row.runButton() != nullptr, c.showsRun);
        if (row.runButton()) {
            EXPECT_EQ(row.runButton()->toolTip(),
                      "Run the command here; Quillstead asks first and shows what it prints");
        }
        auto* text = row.findChild<CommandText*>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "rm -rf '/tmp/a b'/cache"); // drawn as it is, never as rich text
        EXPECT_EQ(row.explanationText(), "Removes the cache; the tool fills it again when it needs it.");
        EXPECT_EQ(row.copyButton()->text(), "Copy");
    }
}

TEST_F(CommandRowTest, CopyPutsExactlyTheCommandOnTheClipboardEvenWhenNotRunnable) {
    CommandRow row(&model, command(false));
    QTest::mouseClick(row.copyButton(), Qt::LeftButton, {}, row.copyButton()->rect().center());
    ASSERT_EQ(desktop->calls.size(), 1u);
    EXPECT_EQ(desktop->calls[0].what, "copyText");
    EXPECT_EQ(desktop->calls[0].text, "rm -rf '/tmp/a b'/cache");
    EXPECT_TRUE(row.copied());
    EXPECT_EQ(row.copyButton()->text(), "Copied");
}

// Waits that the test ends by hand, in any order.
struct ManualWaits {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    ManualWaits() {
        CommandRow::setCopiedWait(
            [this](QObject*, std::chrono::milliseconds interval, std::function<void()> done) {
                pending.emplace_back(interval, std::move(done));
            });
    }
    ~ManualWaits() { CommandRow::setCopiedWait({}); }
};

// "Copied" lasts until the first press's wait ends; a second press does not extend it.
TEST_F(CommandRowTest, CopiedEndsWithTheFirstPressesWait) {
    ManualWaits waits;
    CommandRow row(&model, command(std::nullopt));
    QSignalSpy changes(&row, &CommandRow::copiedChanged);
    row.copy();
    row.copy();
    ASSERT_EQ(waits.pending.size(), 2u);
    EXPECT_EQ(waits.pending[0].first, 1500ms);
    EXPECT_TRUE(row.copied());
    EXPECT_EQ(changes.count(), 1);

    waits.pending[0].second(); // 1.5 s after the first press
    EXPECT_FALSE(row.copied());
    EXPECT_EQ(row.copyButton()->text(), "Copy");
    waits.pending[1].second(); // the second press's wait clears it again: nothing changes
    EXPECT_FALSE(row.copied());
    EXPECT_EQ(changes.count(), 2);
}

// What it catches is a use after free, so only AddressSanitizer (the debug preset) makes it fail:
// the late wait must not touch the destroyed row.
TEST_F(CommandRowTest, AWaitThatEndsAfterItsRowIsGoneTouchesNothingUnderAddressSanitizer) {
    ManualWaits waits;
    auto row = std::make_unique<CommandRow>(&model, command(std::nullopt));
    row->copy();
    row.reset();
    waits.pending[0].second();
}

// The real timer on a shortened interval: "Copied" ends by itself.
TEST_F(CommandRowTest, TheTimerEndsCopied) {
    CommandRow::setCopiedInterval(50ms);
    CommandRow row(&model, command(std::nullopt));
    row.copy();
    EXPECT_TRUE(row.copied());
    EXPECT_TRUE(waitUntil([&] { return !row.copied(); }));
}

TEST_F(CommandRowTest, EveryRunIsANewRequest) {
    CommandRow row(&model, command(std::nullopt));
    QSignalSpy requests(&model, &AppModel::commandToRunChanged);
    QTest::mouseClick(row.runButton(), Qt::LeftButton, {}, row.runButton()->rect().center());
    ASSERT_TRUE(model.commandToRun());
    const PendingCommand first = *model.commandToRun();
    model.setCommandToRun(std::nullopt); // the sheet closed
    row.run();
    ASSERT_TRUE(model.commandToRun());
    EXPECT_NE(model.commandToRun()->id, first.id);
    EXPECT_EQ(model.commandToRun()->command, command(std::nullopt));
    EXPECT_EQ(first.command, command(std::nullopt));
    EXPECT_EQ(requests.count(), 3);
}

} // namespace
} // namespace quill
