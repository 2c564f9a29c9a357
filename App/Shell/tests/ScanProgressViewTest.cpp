/*
 * Checks the scan progress texts and the view that shows them. The text functions are tested as
 * tables of input and result. The view test feeds a ScanProgress by hand, reads the labels and
 * bars back, and then uses the stop button to end a real scan on the model.
 */
#include "App/Shell/ScanProgressView.h"

#include "App/Model/tests/ModelFixture.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(ScanProgressTexts, BarFractionAndSizeText) {
    struct Case {
        uint64_t bytes;
        std::optional<uint64_t> expected;
        std::optional<double> fraction;
        QString text;
    };
    // The fraction is bytes over expected, capped at 0.99: 995 of 1000 would be 0.995 and becomes
    // 0.99, while 989 of 1000 stays 0.989. An expected size of zero counts as unknown, which also
    // avoids dividing by it.
    const Case cases[] = {
        {500'000'000, 1'000'000'000, 0.5,
         formatByteCount(500'000'000) + " of about " + formatByteCount(1'000'000'000)},
        {0, 1'000'000'000, 0.0, formatByteCount(0) + " of about " + formatByteCount(1'000'000'000)},
        // More found than expected: the bar waits at 0.99 and the text keeps its form.
        {3'000'000'000, 1'000'000'000, 0.99,
         formatByteCount(3'000'000'000) + " of about " + formatByteCount(1'000'000'000)},
        {995, 1000, 0.99, formatByteCount(995) + " of about " + formatByteCount(1000)},
        {989, 1000, 0.989, formatByteCount(989) + " of about " + formatByteCount(1000)},
        // Not a volume root, or a volume with nothing used: the sliding bar and "found".
        {12'345, std::nullopt, std::nullopt, formatByteCount(12'345) + " found"},
        {12'345, 0, std::nullopt, formatByteCount(12'345) + " found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto fraction = scanProgressFraction(c.bytes, c.expected);
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
        if (fraction) {
            EXPECT_DOUBLE_EQ(*fraction, *c.fraction);
        }
        EXPECT_EQ(scanProgressSizeText(c.bytes, c.expected), c.text);
    }
}

TEST(ScanProgressTexts, ElapsedTimeIsMinutesAndTwoDigitSeconds) {
    // Minutes are not carried into hours, so 4500 seconds read 75:00, and 750 are 12 minutes and
    // 30 seconds. A negative time, as when the clock is set back, reads 0:00.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"}, {7, "0:07"}, {59, "0:59"}, {60, "1:00"}, {750, "12:30"}, {4500, "75:00"}, {-3, "0:00"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(scanElapsedText(seconds), text) << seconds;
}

TEST(ScanProgressViewTest, ShowsTheCountersAndStopsTheScan) {
    resetSettings();
    TempDir folder;
    folder.write("f", "x");
    AppModel model(testServices(folder.path()));
    auto progress = std::make_shared<ScanProgress>();
    // Records add up: 1234 and 1 give the 1235 items expected below, and the bytes stay at
    // 7,000,000.
    progress->record(1234, 7'000'000, folder / "deep/inside");
    progress->record(1, 0, folder / "deep/inside");
    // A start 83 seconds ago reads 1:23. The check below also accepts 1:24, as a second may pass
    // while the view is built.
    ScanEstimate estimate{QDateTime::currentDateTime().addSecs(-83), 10'000'000};
    ScanProgressView view(&model, folder.path(), progress, estimate);
    view.resize(800, 600);
    view.show();

    // Gathers the labels anew on each call, so the same helper sees the texts after the estimate
    // changes.
    auto texts = [&] {
        QStringList all;
        for (QLabel* label : view.findChildren<QLabel*>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(formatByteCount(7'000'000) + " of about " + formatByteCount(10'000'000)));
    EXPECT_TRUE(texts().contains(QLocale().toString(1235)));
    EXPECT_TRUE(texts().contains("Scanning " + pathDisplayName(folder.path()) + "…"));
    EXPECT_TRUE(texts().contains("1:23") || texts().contains("1:24"));
    EXPECT_TRUE(view.findChild<BarGauge*>()->isVisible());
    EXPECT_FALSE(view.findChild<IndeterminateBar*>()->isVisible());
    // 7,000,000 of 10,000,000 bytes is 0.7, below the cap.
    EXPECT_DOUBLE_EQ(view.findChild<BarGauge*>()->fraction(), 0.7);

    // The volume's size known only later, or not at all: the sliding bar.
    view.setEstimate({estimate.started, std::nullopt});
    EXPECT_TRUE(view.findChild<IndeterminateBar*>()->isVisible());
    EXPECT_TRUE(texts().contains(formatByteCount(7'000'000) + " found"));

    // Stop and Show Results ends a running scan with its partial tree; twice changes nothing.
    writeWideTree(folder);
    // The view still shows the hand-fed progress; this scan belongs to the model, which the stop
    // button acts on. The wide tree gives it enough work to be still running when the clicks come.
    model.startScan(folder.path());
    auto* stop = view.findChild<QPushButton*>("stopScan");
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return model.phase().is(AppModel::Phase::Kind::ready); }));
    ASSERT_NE(model.tree(), nullptr);
    // Being ready is not enough, as a completed scan ends there too; the flag shows that the click
    // cut it short.
    EXPECT_TRUE(model.tree()->statistics().wasCancelled);
    model.shutdown();
}

} // namespace
} // namespace quill
