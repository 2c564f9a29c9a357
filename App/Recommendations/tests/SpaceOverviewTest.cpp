#include "App/Recommendations/SpaceOverview.h"

#include "App/Recommendations/CommandRow.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Support.h"

#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

SpaceReport space(uint64_t capacity, uint64_t used, uint64_t scanned, std::vector<uint64_t> others = {}) {
    SpaceReport s;
    s.volumeName = "Data";
    s.capacity = capacity;
    s.used = used;
    s.scanned = scanned;
    for (size_t i = 0; i < others.size(); ++i)
        s.otherVolumes.push_back({"Volume " + std::to_string(i), "Role", others[i]});
    return s;
}

TEST(SpaceOverviewBar, SegmentWidths) {
    const uint64_t tb = 1'000'000'000'000;
    struct Segment {
        SpacePart part;
        double x;
        double width;
    };
    struct Case {
        const char* name;
        SpaceReport space;
        std::vector<Segment> expected; // in a 400 wide strip
    };
    const Case cases[] = {
        {"four parts",
         space(1000, 800, 400, {200}),
         {{SpacePart::scanned, 0, 160},
          {SpacePart::otherVolumes, 161, 80},
          {SpacePart::unexplained, 242, 80},
          {SpacePart::free, 323, 80}}},
        {"used below seen: nothing unexplained",
         space(1000, 300, 400),
         {{SpacePart::scanned, 0, 400.0 * 400 / 1100},
          {SpacePart::free, 400.0 * 400 / 1100 + 1, 400.0 * 700 / 1100}}},
        {"used above capacity: nothing free",
         space(1000, 1200, 600),
         {{SpacePart::scanned, 0, 200}, {SpacePart::unexplained, 201, 200}}},
        {"a tiny share is still 2 wide",
         space(tb, tb, 1'000'000),
         {{SpacePart::scanned, 0, 2}, {SpacePart::unexplained, 3, 400.0 * (tb - 1'000'000) / tb}}},
        {"all zero: total 1, nothing drawn", space(0, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SpaceSegment> segments = spaceBarSegments(c.space, 400);
        ASSERT_EQ(segments.size(), c.expected.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].part, c.expected[i].part);
            EXPECT_DOUBLE_EQ(segments[i].x, c.expected[i].x);
            EXPECT_DOUBLE_EQ(segments[i].width, c.expected[i].width);
        }
    }
    EXPECT_EQ(spaceValues(space(0, 0, 0)).total, 1u);
}

TEST(SpaceOverviewText, UnexplainedClauses) {
    const QString start = "Space the scan couldn't see";
    const QString end = "the search index, file versions and file system metadata also count here.";
    struct Case {
        const char* name;
        int64_t unreadable;
        size_t snapshots;
        bool withAccess;
        QString expected;
    };
    const QString thousands = QLocale().toString(qlonglong(12345));
    const Case cases[] = {
        {"nothing unreadable", 0, 0, false, start + "; " + end},
        {"3 unreadable without access", 3, 0, false,
         start + "; 3 folders couldn't be read because your user has no permission to read them; " + end},
        {"unreadable with access", 1, 0, true,
         start + "; 1 folders are protected by the system and can't be read even as root; " + end},
        {"thousands grouped", 12345, 0, true,
         start + "; " + thousands + " folders are protected by the system and can't be read even as root; " +
             end},
        {"2 snapshots", 0, 2, true,
         start + "; 2 local Time Machine snapshots hold on to deleted data until the system removes them; " +
             end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceReport s = space(100, 50, 50);
        s.unreadableFolders = c.unreadable;
        s.localSnapshots.assign(c.snapshots, "snapshot");
        EXPECT_EQ(unexplainedText(s, c.withAccess), c.expected);
    }
}

class SpaceOverviewTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }
    AppModel model{testServices("/nonexistent-home")};
};

TEST_F(SpaceOverviewTest, LegendRowsAndTheSnapshotCommand) {
    SpaceReport s = space(1000, 1200, 600, {300});
    s.localSnapshots = {"a", "b"};
    SpaceOverview overview(&model, s);
    const std::vector<std::pair<QString, QString>> expected{{"Scanned", formatByteCount(600)},
                                                            {"Volume 0", formatByteCount(300)},
                                                            {"Not explained", formatByteCount(300)},
                                                            {"Free", formatByteCount(0)}};
    EXPECT_EQ(overview.legend(), expected);
    EXPECT_EQ(overview.unexplainedLabelText(), unexplainedText(s, model.scannedWithFullDiskAccess()));
    ASSERT_TRUE(overview.snapshotsCommand());
    EXPECT_EQ(overview.snapshotsCommand()->command().command, "tmutil listlocalsnapshots /");
    EXPECT_TRUE(overview.snapshotsCommand()->runButton());
    EXPECT_FALSE(overview.accessButton()->isVisibleTo(&overview));

    SpaceOverview plain(&model, space(1000, 500, 500));
    EXPECT_EQ(plain.snapshotsCommand(), nullptr);
    EXPECT_EQ(plain.legend().size(), 3u);
}

// Access here is never more than the user's own, so only "Scan Again" can help: after a scan
// that ran without access that is granted now.
TEST_F(SpaceOverviewTest, ScanAgainOnlyWhenAccessCameSinceTheScan) {
    SpaceReport s = space(1000, 500, 400);
    s.unreadableFolders = 3;
    SpaceOverview overview(&model, s);
    EXPECT_FALSE(model.scannedWithFullDiskAccess());
    EXPECT_EQ(overview.accessButton()->isVisibleTo(&overview), model.hasFullDiskAccess());
    EXPECT_EQ(overview.accessButton()->text(), "Scan Again");
    model.setHasFullDiskAccess(false);
    EXPECT_FALSE(overview.accessButton()->isVisibleTo(&overview));
    model.setHasFullDiskAccess(true);
    EXPECT_TRUE(overview.accessButton()->isVisibleTo(&overview));

    SpaceReport readable = space(1000, 500, 400);
    SpaceOverview none(&model, readable);
    EXPECT_FALSE(none.accessButton()->isVisibleTo(&none));
}

} // namespace
} // namespace quill
