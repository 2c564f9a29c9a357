/*
 * Checks which labels a layout gets, where they stand and how they are shortened. Most tests plan
 * labels with a fake measurer of fixed character width, so that positions and cuts can be worked
 * out by hand. The last two use real fonts and therefore need the QGuiApplication of the test
 * environment: one tests the cutting alone, the other compares images rendered with and without
 * labels. Expected numbers follow from the font size `fs`, so changing it means working them out
 * again.
 */
#include "ScanCore/testing/TestTree.h"
#include "Treemap/TreemapPixels.h"
#include "Treemap/TreemapRenderer.h"
#include "Treemap/testing/SyntheticTree.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace TreemapRenderer;
using testing::dir;
using testing::file;
using testing::makeTree;
using Parameters = TreemapLayout::Parameters;

// This and `minWidth` equal what TreemapLabelStyle::forScale(2) gives: 11 * 2 and 64 * 2.
constexpr double fs = 22; // the framed look at scale 2
constexpr double minWidth = 128;

// Every code point is 10 pixels wide in every font; cutting keeps whole code points.
class FakeMeasurer : public TextMeasurer {
  public:
    static std::vector<std::string> codePoints(const std::string& text) {
        std::vector<std::string> out;
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            // UTF-8 continuation bytes have the form 10xxxxxx, so they are joined to the byte
            // before them. The three bytes of "…" thus count as one code point, 10 pixels wide.
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            out.push_back(text.substr(i, n));
            i += n;
        }
        return out;
    }
    double width(const std::string& text, LabelFont) const override {
        ++measured;
        return 10.0 * static_cast<double>(codePoints(text).size());
    }
    std::string elided(const std::string& text, LabelFont, Truncation mode, double width) const override {
        auto points = codePoints(text);
        // A width of 30 keeps 2 code points beside the token; a width of 9 gives -1 and so an
        // empty text, the sign that no cut fits.
        auto keep = static_cast<int64_t>(width / 10) - 1; // room beside the token
        if (keep < 0) return {};
        std::string out;
        auto join = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                out += points[i];
        };
        // The text must have at least k code points, or the subtractions below wrap around.
        // Callers therefore have to deal with texts that fit before asking for a cut.
        const auto k = static_cast<size_t>(keep);
        if (mode == Truncation::end) {
            join(0, k);
            out += "…";
        } else if (mode == Truncation::start) {
            out += "…";
            join(points.size() - k, points.size());
        } else {
            // With an odd k the front gets the extra code point: k = 29 keeps 15 in front and 14
            // at the end.
            join(0, (k + 1) / 2);
            out += "…";
            join(points.size() - k / 2, points.size());
        }
        return out;
    }
    // Counts the calls of `width()`, which is const, hence mutable. The test of the deep chain
    // reads it to bound the work.
    mutable int64_t measured = 0;
};

// Header parameters that allow any header of 50 pixels and more: no inset, 10 pixels high.
Parameters headersOnly() {
    Parameters parameters = Parameters::framed(1);
    parameters.directoryPadding = 0;
    parameters.headerHeight = 10;
    return parameters;
}

TEST(Labels, HeaderTitleAndSizeNeedRoom) {
    const std::string longName(40, 'n');
    struct Case {
        const char* what;
        std::string name;
        double width;
        std::vector<LabelRun> expected;
    };
    // The header is (0, 0, width, 10); the folder holds 123,000 bytes, shown as "123 kB" (60 px).
    const double baseline = 5 + 0.35 * fs;
    // Half a font size, 11 pixels, stays free at each side, so 66 leaves 44 for the text, too
    // little, and 67 leaves 45. At 400 the room is 378; less 60 for the size and a gap of 11, the
    // title has 307. That holds 30 code points, 29 of them from the name.
    const Case cases[] = {
        {"66 wide: nothing", "top", 66, {}},
        {"67 wide: title only", "top", 67, {{"top", LabelFont::title, 0.92f, 1, false, 11, baseline}}},
        {"400 wide: title cut in the middle and size at the end",
         longName,
         400,
         {{std::string(15, 'n') + "…" + std::string(14, 'n'), LabelFont::title, 0.92f, 1, false, 11,
           baseline},
          {"123 kB", LabelFont::size, 0.7f, 1, false, 400 - 11 - 60, baseline}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileTree tree = makeTree("/r", {dir(c.name, {file("a", 100'000), file("b", 23'000)})});
        TreemapLayout layout(tree, 0, headersOnly(), {c.width, 100});
        ASSERT_EQ(layout.frames().size(), 1u);
        ASSERT_EQ(layout.frames()[0].header, (Rect{0, 0, c.width, 10}));
        // The huge least width for file labels keeps file names out, so only header runs are
        // compared.
        auto runs = planLabels(layout, tree, fs, 1e9, FakeMeasurer());
        EXPECT_EQ(runs, c.expected);
    }
}

TEST(Labels, ChainsJoinNamesAndAreCutAtTheirEnd) {
    const FileTree tree =
        makeTree("/r", {dir("Projects", {dir("app", {file("a", 100'000), file("b", 23'000)})})});
    struct Case {
        double width;
        std::string title;
    };
    // The joined title has 14 code points, 140 pixels. It fits into 207 but not into 128, where 11
    // code points and the token remain.
    const Case cases[] = {
        {300, "Projects › app"}, // avail 278 > 88 + 60: title room 207, size shown
        {150, "Projects › …"},   // avail 128: no size, the title is cut to 12 code points
    };
    for (const Case& c : cases) {
        TreemapLayout layout(tree, 0, headersOnly(), {c.width, 100});
        ASSERT_EQ(layout.frames().size(), 1u);
        ASSERT_EQ(layout.frames()[0].titleNodes.size(), 2u);
        auto runs = planLabels(layout, tree, fs, 1e9, FakeMeasurer());
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].text, c.title) << c.width;
    }

    // A chain thousands of folders deep: only a prefix of its names is ever measured.
    const FileTree deep = testing::folderChain(5000, 1000);
    TreemapLayout layout(deep, 0, headersOnly(), {300, 100});
    ASSERT_EQ(layout.frames().size(), 1u);
    FakeMeasurer measurer;
    auto runs = planLabels(layout, deep, fs, 1e9, measurer);
    ASSERT_FALSE(runs.empty());
    // Title room 300 - 22 - 40 - 11 = 227: 21 code points and the token.
    EXPECT_EQ(runs[0].text, "d › d › d › d › d › d…");
    // The bound is far below the number of folders, so measuring name after name down the whole
    // chain would fail here.
    EXPECT_LT(measurer.measured, 20);
}

TEST(Labels, FileLeavesShowNameAndInTallCellsSize) {
    struct Case {
        const char* what;
        std::string name;
        uint64_t size;
        Size cell;
        std::vector<LabelRun> expected;
    };
    // Each text is centred on its own: "report" is 60 wide, so in a cell 200 wide it starts at 100
    // - 30 = 70. A name alone has its baseline 0.35 of the font size (7.7) below the middle. With
    // a size beneath, the name's baseline moves to 0.15 (3.3) above the middle and the size
    // follows 1.15 font sizes (25.3) lower. The cut name is 17 code points, 170 pixels, and so
    // starts at 15.
    const Case cases[] = {
        {"127 wide: nothing", "report", 5000, {127, 100}, {}},
        {"48 high: nothing", "report", 5000, {200, 48}, {}},
        {"200 x 60: name only",
         "report",
         5000,
         {200, 60},
         {{"report", LabelFont::name, 1, 0.95f, true, 100 - 30, 30 + 7.7}}},
        {"200 x 100: name and size",
         "report",
         5000,
         {200, 100},
         {{"report", LabelFont::name, 1, 0.95f, true, 70, 50 - 3.3},
          {"5 kB", LabelFont::size, 1, 0.95f, true, 80, 50 - 3.3 + 25.3}}},
        {"zero bytes",
         "empty",
         0,
         {200, 100},
         {{"empty", LabelFont::name, 1, 0.95f, true, 75, 50 - 3.3},
          {"Zero kB", LabelFont::size, 1, 0.95f, true, 65, 50 - 3.3 + 25.3}}},
        {"long name cut in the middle",
         std::string(30, 'x') + "END",
         5000,
         {200, 60},
         {{std::string(8, 'x') + "…" + std::string(5, 'x') + "END", LabelFont::name, 1, 0.95f, true, 15,
           30 + 7.7}}},
        {"control characters are not drawn",
         "a\tb\nc\x7f\xc2\x85.txt",
         5000,
         {200, 60},
         {{"abc.txt", LabelFont::name, 1, 0.95f, true, 65, 30 + 7.7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileTree tree = makeTree("/r", {file(c.name, c.size)});
        // Rooted at the file itself, the layout is one leaf of exactly the cell size given.
        TreemapLayout layout(tree, 1, Parameters::framed(2), c.cell);
        auto runs = planLabels(layout, tree, fs, minWidth, FakeMeasurer());
        // Stops the test on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(runs.size(), c.expected.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.expected[i].text);
            EXPECT_EQ(runs[i].font, c.expected[i].font);
            EXPECT_EQ(runs[i].shadow, c.expected[i].shadow);
            EXPECT_EQ(runs[i].alpha, c.expected[i].alpha);
            // Positions are sums of rounded fractions, so they are compared with a tolerance
            // instead of the equality of LabelRun.
            EXPECT_NEAR(runs[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(runs[i].baseline, c.expected[i].baseline, 1e-9);
        }
    }
}

TEST(Labels, AggregatesAndDirectoryLeavesGetNone) {
    const FileTree tree = makeTree("/r", {dir("empty"), file("a", 1), file("b", 1), file("c", 1)});
    Parameters merged = Parameters::framed(2);
    // Far more than the 250,000 square pixels of the layout, so no child reaches it and all are
    // merged.
    merged.minimumCellArea = 1e9;
    TreemapLayout aggregate(tree, 0, merged, {500, 500});
    ASSERT_EQ(aggregate.cellKind()[1], TreemapLayout::CellKind::aggregate);
    EXPECT_TRUE(planLabels(aggregate, tree, fs, minWidth, FakeMeasurer()).empty());
    // The empty folder is the layout root here and gives one directory cell without a frame or a
    // name.
    TreemapLayout directory(tree, 1, Parameters::framed(2), {500, 500});
    ASSERT_EQ(directory.cellCount(), 1);
    EXPECT_TRUE(planLabels(directory, tree, fs, minWidth, FakeMeasurer()).empty());
}

TEST(Labels, TruncationAnswersNothingWhenItCannotFit) {
    const FakeMeasurer measurer;
    // The four cases are no width at all, an exact fit that returns the text untouched, a cut that
    // keeps its last two letters, and a width too small even for the token.
    EXPECT_EQ(truncated(measurer, "abc", LabelFont::name, Truncation::middle, 0), std::nullopt);
    EXPECT_EQ(truncated(measurer, "abc", LabelFont::name, Truncation::middle, 30), "abc");
    EXPECT_EQ(truncated(measurer, "abcdef", LabelFont::name, Truncation::start, 30), "…ef");
    EXPECT_EQ(truncated(measurer, "abcdef", LabelFont::name, Truncation::end, 9), std::nullopt);
}

TEST(Labels, RealFontsCutEveryNameThatHasRoomForTwoCharactersAndTheToken) {
    // The platform's cut can come out wider than asked for; such a name must still get a
    // (shorter) label rather than none.
    QImage image(10, 10, QImage::Format_RGBX8888);
    auto measurer = fontMeasurer(fs, image);
    ASSERT_TRUE(measurer);
    // W is among the widest letters, so this width should hold the token and two characters of
    // nearly any name.
    const double room = measurer->width("WW…", LabelFont::name);
    for (const std::string name :
         {"PixelTests.cpp", "StyleTests.cpp", "FormatBytesTests.cpp", "quarterly-report.pdf",
          "IMG_20240101_120000.jpg", "Überweisung März.xlsx"}) {
        const double full = measurer->width(name, LabelFont::name);
        // Steps of half a pixel run from the narrowest room to just past the full width, so both
        // cut and uncut results occur.
        for (double width = room; width < full + 2; width += 0.5) {
            for (Truncation mode : {Truncation::start, Truncation::middle, Truncation::end}) {
                auto cut = truncated(*measurer, name, LabelFont::name, mode, width);
                ASSERT_TRUE(cut) << name << " at " << width;
                EXPECT_LE(measurer->width(*cut, LabelFont::name), width) << name;
                if (width >= full) {
                    EXPECT_EQ(*cut, name);
                }
            }
        }
    }
}

TEST(Labels, AreDrawnIntoTheImageWithRealFonts) {
    const FileTree tree = makeTree(
        "/r", {dir("Documents", {file("quarterly-report.pdf", 600'000), file("notes.txt", 400'000)})});
    TreemapLayout layout(tree, 0, Parameters::framed(2), {600, 400});
    FileTypeStatistics types;
    // Each node needs an entry here; without a type the files take the colour for other files.
    types.typeOfNode.assign(static_cast<size_t>(tree.nodeCount()), FileTypeStatistics::noType);
    TreemapStyle plain = TreemapStyle::framed(2);
    // The two styles now differ in nothing but the labels, so each differing pixel comes from a
    // label.
    plain.labels.reset();
    auto without = TreemapRenderer::render(layout, tree, types, plain);
    auto with = TreemapRenderer::render(layout, tree, types, TreemapStyle::framed(2));
    ASSERT_TRUE(without && with);
    EXPECT_EQ(with->format(), QImage::Format_RGBX8888);

    // Counts the pixels inside a rectangle that differ between the two images; the comparison's
    // bool adds 0 or 1.
    auto changedIn = [&](const Rect& rect) {
        int64_t changed = 0;
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y)
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x)
                changed += with->pixel(x, y) != without->pixel(x, y);
        return changed;
    };
    const auto& frame = layout.frames().at(0);
    EXPECT_GT(changedIn(frame.header), 50) << "the header carries the folder's name";
    const Rect leaf = layout.cellRect()[static_cast<size_t>(layout.leaves()[0])];
    EXPECT_GT(changedIn(leaf), 50) << "the largest file carries its name";
    // RGBX8888 requires the fourth byte of a pixel to be 255, and drawing text over the cells must
    // leave it so.
    for (int y = 0; y < with->height(); ++y)
        for (int x = 0; x < with->width(); ++x)
            ASSERT_EQ(with->constScanLine(y)[4 * x + 3], 255);
}

} // namespace
} // namespace quill
