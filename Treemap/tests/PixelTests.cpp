/*
 * Checks the bytes painted for a laid-out tree: rounding to pixels, cushion shading, frames,
 * highlighting and the split into chunks, then the finished images. The pixel tests paint into a
 * buffer of their own with known filler, so stray writes show, while the renderer tests go through
 * the call that returns an image. Two properties tie them together: neither the number of threads
 * nor the choice of kernel may change a single byte. The pinned hashes rest on both, so a change
 * in layout, colours or shading shows up there as well.
 */
#include "ScanCore/testing/TestTree.h"
#include "Treemap/TreemapPixels.h"
#include "Treemap/TreemapRenderer.h"
#include "Treemap/testing/SyntheticTree.h"

#include <QColorSpace>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace quill {
namespace {

using namespace TreemapPixels;
using testing::dir;
using testing::file;
using testing::makeTree;
using Parameters = TreemapLayout::Parameters;

// The four bytes in memory order. The painter sets the fourth to 255, which also tells a painted
// pixel from the filler 0x11.
struct Pixel {
    uint8_t r, g, b, x;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Lets a failed comparison print numbers; without the casts the bytes would come out as
// characters.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.x) << ")";
}

// A plain pixel buffer with slack at the end of every row and a guard after the last.
struct Canvas {
    static constexpr int64_t slack = 3;  // pixels
    static constexpr int64_t guard = 64; // bytes
    int64_t width, height;
    std::vector<uint8_t> bytes;

    Canvas(int64_t w, int64_t h, uint8_t fill = 0x11)
        : width(w), height(h), bytes(static_cast<size_t>(h * (w + slack) * 4 + guard), fill) {}
    // The last value is the row length in bytes, slack included. A painter that used width * 4
    // instead would drift by 12 bytes with every row.
    Buffer buffer() { return {bytes.data(), width, height, (width + slack) * 4}; }
    Pixel at(int64_t x, int64_t y) const {
        const uint8_t* p = bytes.data() + y * (width + slack) * 4 + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    bool guardIntact() const {
        // Compares with the default filler, so the check only suits a canvas built without a fill
        // of its own. It covers the end of the buffer, not the slack between rows.
        for (size_t i = bytes.size() - guard; i < bytes.size(); ++i)
            if (bytes[i] != 0x11) return false;
        return true;
    }
};

FileTypeStatistics noTypes(const FileTree& tree) {
    FileTypeStatistics types;
    // One entry per node, because the painter looks types up by node id; a shorter list would be
    // read past its end.
    types.typeOfNode.assign(static_cast<size_t>(tree.nodeCount()), FileTypeStatistics::noType);
    return types;
}

// Takes a running hash, so several pieces of memory can be hashed as if they lay end to end. Each
// byte is mixed in before the multiplication, so the order of the bytes matters.
uint64_t fnv1a(const uint8_t* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull) {
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

uint64_t imageHash(const QImage& image) {
    uint64_t hash = 0xCBF29CE484222325ull;
    // Goes row by row and takes only the visible pixels, so whatever a row may hold past its width
    // does not reach the hash.
    for (int y = 0; y < image.height(); ++y)
        hash = fnv1a(image.constScanLine(y), static_cast<size_t>(image.width()) * 4, hash);
    return hash;
}

TEST(Pixels, ColorBytesTruncateAndClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float component;
        uint8_t byte;
    };
    const Case cases[] = {{0.1f, 25},  {0.3f, 76}, {1, 255}, {0, 0},     {0.999f, 254},
                          {1.5f, 255}, {-0.2f, 0}, {nan, 0}, {inf, 255}, {-inf, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(colorByte(c.component), c.byte) << c.component;
}

// Both edges of a leaf go through the same rounding, so neighbours that share an edge meet without
// a gap or a doubled column, even at halves.
TEST(Pixels, EdgesRoundHalvesAwayFromZero) {
    struct Case {
        double v;
        int64_t edge;
    };
    const Case cases[] = {{10.5, 11}, {-0.5, -1}, {20.5, 21}, {2.9, 3}, {0.49, 0}, {-2.5, -3}, {7, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(pixelEdge(c.v), c.edge) << c.v;
    EXPECT_LT(pixelEdge(std::nan("")), 0) << "NaN lies outside every bitmap";
    // Far too large for a 64-bit integer, so the value has to be limited before the conversion.
    EXPECT_GT(pixelEdge(1e300), 1'000'000'000);
}

TEST(Pixels, LeavesCoverTheirRoundedSpans) {
    // A flat white cushion: intensity is capped at 1, so painted pixels are pure white.
    const RGB white(1);
    const Shading shading = Shading::of(TreemapLighting());
    struct Case {
        const char* what;
        Rect rect;
        bool separators;
        int64_t x0, x1, y0, y1; // painted, end excluded
    };
    // A leaf covers the pixels from its rounded near edge up to its rounded far edge. For the thin
    // one 2.5 and 2.9 both round to 3, so nothing is painted. Separators take the last column or
    // row only from a side of at least 4 pixels: 4 shrinks to 3, while 3 and 2 stay whole.
    // Clipping comes from the 30 x 20 canvas, as with -2.5, which rounds to -3 and starts at 0.
    const Case cases[] = {
        {"half-pixel origin", {10.5, 0, 10, 10}, false, 11, 21, 0, 10},
        {"too thin for a column", {2.5, 0, 0.4, 5}, false, 0, 0, 0, 0},
        {"separators on 4 wide", {0, 0, 4, 4}, true, 0, 3, 0, 3},
        {"separators on 3 wide", {0, 0, 3, 3}, true, 0, 3, 0, 3},
        {"separators on 10 x 2", {5, 5, 10, 2}, true, 5, 14, 5, 7},
        {"clipped at the far edges", {25, 15, 10, 10}, false, 25, 30, 15, 20},
        {"clipped at the near edges", {-2.5, -1, 5, 3}, false, 0, 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(30, 20);
        paintLeaf(c.rect, {}, white, shading, c.separators, canvas.buffer());
        for (int64_t y = 0; y < canvas.height; ++y) {
            for (int64_t x = 0; x < canvas.width; ++x) {
                // Every pixel is checked, so both a missing pixel and one painted too many fail;
                // those outside must still hold the filler, 0x11 = 17.
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(canvas.at(x, y), inside ? (Pixel{255, 255, 255, 255}) : (Pixel{17, 17, 17, 17}))
                    << x << ", " << y;
            }
        }
        EXPECT_TRUE(canvas.guardIntact());
    }
}

TEST(Pixels, NarrowLeavesShadeAlikeColumnByColumn) {
    // The light comes along the diagonal, so a leaf and its mirror image across it shade
    // alike, pixel for mirrored pixel. A leaf under 8 pixels wide is shaded column by column,
    // its mirror row by row: the two orders must give the same bytes.
    const Shading shading = Shading::of(TreemapLighting());
    TreemapLayout::Surface surface;
    surface.addRidge({0, 0, 40, 40}, 0.4f);
    // This ridge differs between the axes, unlike the square one above, so a mix-up of x and y in
    // either loop changes the bytes.
    surface.addRidge({3, 2, 5, 30}, 0.36f);
    // Mirroring across the diagonal swaps x and y, and with them the linear and square terms of
    // the two axes.
    const TreemapLayout::Surface mirrored{surface.y1, surface.y2, surface.x1, surface.x2};
    const RGB color{0.25f, 0.47f, 0.95f};
    Canvas narrow(40, 40), wide(40, 40);
    paintLeaf({3, 2, 5, 30}, surface, color, shading, false, narrow.buffer());
    paintLeaf({2, 3, 30, 5}, mirrored, color, shading, false, wide.buffer());
    int64_t painted = 0;
    for (int64_t y = 0; y < 40; ++y) {
        for (int64_t x = 0; x < 40; ++x) {
            ASSERT_EQ(narrow.at(x, y), wide.at(y, x)) << x << ", " << y;
            painted += narrow.at(x, y).x == 255;
        }
    }
    // Without this count, two canvases left blank would pass as equal.
    EXPECT_EQ(painted, 5 * 30);
}

TEST(Pixels, CushionsAreFullColourOnTopAndDarkerAwayFromTheLight) {
    const FileTree tree = makeTree("/r", {file("a", 1)});
    // The root is the file itself, so one leaf with a single ridge fills the canvas and its top
    // lies in the middle.
    TreemapLayout layout(tree, 1, Parameters(), {100, 100});
    Canvas canvas(100, 100);
    paint(layout, tree, noTypes(tree), TreemapStyle::classic(), canvas.buffer(), 1);
    const Pixel top = canvas.at(50, 50), lower = canvas.at(97, 97), upper = canvas.at(2, 2);
    const RGB grey = TreemapColors().otherFileColor;
    // The file has no type and takes the colour for other files. On the flat top the light leaves
    // that colour as it is, so only the conversion to bytes applies.
    EXPECT_EQ(top, (Pixel{colorByte(grey.red), colorByte(grey.green), colorByte(grey.blue), 255}));
    EXPECT_LT(upper.r, top.r) << "steep edges darken";
    EXPECT_LT(lower.r, upper.r) << "the slope facing away from the light is darker than the one facing it";
    EXPECT_EQ(canvas.at(97, 50), canvas.at(50, 97)) << "the light comes along the diagonal";
}

TEST(Pixels, FramesPaintBordersAndHeadersDarkerWithDepth) {
    const RGB frameColor{0.30f, 0.31f, 0.34f};
    struct Case {
        int64_t depth;
        Pixel border, header;
    };
    // Depth 1 uses the colour unchanged: 0.30 * 255 = 76.5 becomes 76. The header is 0.05 lighter:
    // 0.35 * 255 = 89.25 becomes 89. By depth 7 the border has fallen to half, 0.15 * 255 = 38.25
    // or 38, and depth 12 gives the same bytes, so deep frames do not fade to black.
    const Case cases[] = {
        {1, {76, 79, 86, 255}, {89, 91, 99, 255}},
        {2, {69, 71, 78, 255}, {82, 84, 91, 255}},
        {7, {38, 39, 43, 255}, {51, 52, 56, 255}},
        {12, {38, 39, 43, 255}, {51, 52, 56, 255}},
    };
    for (const Case& c : cases) {
        const FrameColors colors = frameColors(frameColor, c.depth);
        EXPECT_EQ((Pixel{colors.border[0], colors.border[1], colors.border[2], 255}), c.border) << c.depth;
        EXPECT_EQ((Pixel{colors.header[0], colors.header[1], colors.header[2], 255}), c.header) << c.depth;
    }

    // A framed look at scale 2: top (300 x 200) has a 4-pixel ring and a 32-pixel header.
    const FileTree tree = makeTree("/r", {dir("top", {file("a", 300), file("b", 200)})});
    TreemapLayout layout(tree, 0, Parameters::framed(2), {300, 200});
    ASSERT_EQ(layout.frames().size(), 1u);
    Canvas canvas(300, 200);
    paint(layout, tree, noTypes(tree), TreemapStyle::framed(2), canvas.buffer(), 2);
    // The frame has depth 1. These values fit only while the framed style uses the same frame
    // colour as the test.
    const Pixel border = cases[0].border, header = cases[0].header;
    EXPECT_EQ(canvas.at(0, 0), border);
    EXPECT_EQ(canvas.at(150, 3), border);
    EXPECT_EQ(canvas.at(0, 4), header) << "the header spans the insets at its sides";
    // Row 35 is the header's last, since it covers the rows from 4 up to 36.
    EXPECT_EQ(canvas.at(299, 35), header);
    EXPECT_EQ(canvas.at(2, 100), border);
    EXPECT_EQ(canvas.at(297, 100), border);
    EXPECT_EQ(canvas.at(150, 197), border);
    EXPECT_NE(canvas.at(100, 100), border) << "content holds the cushions";

    // Without a header, the top inset rows are border.
    Parameters inset = Parameters::framed(2);
    // Only the header goes; the inset of 4 stays. Row 2 is therefore border and row 5 already
    // belongs to the content.
    inset.headerHeight = 0;
    TreemapLayout plain(tree, 0, inset, {300, 200});
    ASSERT_EQ(plain.frames().size(), 1u);
    Canvas noHeader(300, 200);
    paint(plain, tree, noTypes(tree), TreemapStyle::framed(2), noHeader.buffer(), 2);
    EXPECT_EQ(noHeader.at(150, 2), border);
    EXPECT_NE(noHeader.at(150, 5), border);
}

TEST(Pixels, EveryFourthByteIs255AndNothingIsWrittenOutsideTheBuffer) {
    const FileTree tree = testing::bushyTree(3000, 3);
    for (const auto& [parameters, style] : {std::pair{Parameters(), TreemapStyle::classic()},
                                            std::pair{Parameters::framed(1), TreemapStyle::framed(1)}}) {
        // The layout is larger than the buffer: what lies past it is clipped.
        TreemapLayout layout(tree, 0, parameters, {260.6, 170.4});
        Canvas canvas(200, 150);
        paint(layout, tree, noTypes(tree), style, canvas.buffer(), 4);
        // Counts the slack pixels too, so the fourth byte has to be 255 across the whole row
        // length and not only in the visible width.
        const int64_t stride = canvas.width + Canvas::slack;
        for (int64_t i = 0; i < canvas.height * stride; ++i)
            ASSERT_EQ(canvas.bytes[static_cast<size_t>(i * 4 + 3)], 255) << "pixel " << i;
        EXPECT_TRUE(canvas.guardIntact());
    }
}

// The ids are big.txt 1, d 2, odd.zz 3, noext 4, tiny 5 and x.txt 6. There are five leaves,
// because d stays closed and tiny turns into the aggregate.
TEST(Pixels, HighlightingDimsEveryLeafOfAnotherType) {
    // The directory d is too narrow to open (sides of at least 50 needed), tiny is merged.
    const FileTree tree = makeTree("/r", {file("big.txt", 7000), dir("d", {file("x.txt", 1000)}),
                                          file("odd.zz", 1000), file("noext", 1000), file("tiny", 1)});
    Parameters parameters;
    // d gets about 1000 of the 10,000 square pixels, which cannot have two sides of 50.
    parameters.minimumDirectorySide = 50;
    TreemapLayout layout(tree, 0, parameters, {100, 100});
    FileTypeStatistics types = noTypes(tree);
    types.typeOfNode[1] = 0;  // big.txt
    types.typeOfNode[6] = 0;  // x.txt, not drawn
    types.typeOfNode[3] = 13; // odd.zz, past the palette

    TreemapColors colors;
    const float dim = colors.dimFactor;
    auto dimmed = [&](RGB c) { return RGB{c.red * dim, c.green * dim, c.blue * dim}; };
    struct Case {
        std::optional<int64_t> highlighted;
        RGB big, directory, odd, noext, aggregate;
    };
    const RGB palette0 = TreemapColors::palette[0];
    // With type 13 highlighted, odd.zz keeps the colour for other files while noext, drawn in the
    // same colour, is dimmed: the type decides, not the colour. With type 0, d is dimmed although
    // x.txt inside it has that type, since a closed directory has no type of its own. Aggregates
    // are dimmed under any highlight.
    const Case cases[] = {
        {std::nullopt, palette0, colors.directoryColor, colors.otherFileColor, colors.otherFileColor,
         colors.aggregateColor},
        {13, dimmed(palette0), dimmed(colors.directoryColor), colors.otherFileColor,
         dimmed(colors.otherFileColor), dimmed(colors.aggregateColor)},
        {0, palette0, dimmed(colors.directoryColor), dimmed(colors.otherFileColor),
         dimmed(colors.otherFileColor), dimmed(colors.aggregateColor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlighted.value_or(-1));
        colors.highlightedType = c.highlighted;
        const std::vector<RGB> leafColors = TreemapPixels::leafColors(layout, tree, types, colors);
        ASSERT_EQ(leafColors.size(), 5u);
        for (size_t i = 0; i < leafColors.size(); ++i) {
            const auto cell = static_cast<size_t>(layout.leaves()[i]);
            const NodeId node = layout.cellNode()[cell];
            const bool aggregate = layout.cellKind()[cell] == TreemapLayout::CellKind::aggregate;
            // The kind is tested first because the aggregate carries the root's id, 0, which would
            // otherwise fall through to the last colour.
            const RGB expected = aggregate   ? c.aggregate
                                 : node == 1 ? c.big
                                 : node == 2 ? c.directory
                                 : node == 3 ? c.odd
                                             : c.noext;
            EXPECT_EQ(leafColors[i], expected) << "node " << node;
        }
    }
    // The classic aggregate grey dimmed, as floats.
    EXPECT_FLOAT_EQ(dimmed(colors.aggregateColor).red, 0.1456f);
    EXPECT_FLOAT_EQ(dimmed(colors.aggregateColor).blue, 0.154f);
}

// Leaves get one chunk per 64, at least 1 and at most 4 per processor: 127 / 64 gives 1, 128 / 64
// gives 2, and 10,000 / 64 = 156 is cut to 4 * 8 = 32.
TEST(Pixels, ChunkCounts) {
    struct Case {
        int64_t items;
        int processors;
        int64_t leafChunks;
    };
    const Case cases[] = {{0, 8, 1},   {100, 8, 1},     {127, 8, 1},
                          {128, 8, 2}, {10'000, 8, 32}, {1'000'000, 1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(leafChunkCount(c.items, c.processors), c.leafChunks) << c.items;
    // Frames get a chunk each, from 1 up to 16, whatever the number of processors.
    const std::pair<int64_t, int64_t> frames[] = {{0, 1}, {1, 1}, {5, 5}, {16, 16}, {1000, 16}};
    for (auto [count, chunks] : frames)
        EXPECT_EQ(frameChunkCount(count), chunks) << count;
}

TEST(Renderer, ImageSizeDropsFractionsAndNeedsOnePixel) {
    const FileTree tree = makeTree("/r", {file("a", 10), file("b", 5)});
    struct Case {
        Size size;
        int width, height; // 0: no image
    };
    // Sides are cut down to whole pixels, so 100.7 x 50.2 becomes 100 x 50. One side below 1 is
    // enough for no image at all, however long the other is.
    const Case cases[] = {{{0.9, 500}, 0, 0}, {{100.7, 50.2}, 100, 50}, {{1, 1}, 1, 1}, {{500, 0.99}, 0, 0}};
    for (const Case& c : cases) {
        TreemapLayout layout(tree, 0, Parameters(), c.size);
        auto image = TreemapRenderer::render(layout, tree, noTypes(tree), TreemapStyle::classic());
        if (c.width == 0) {
            EXPECT_FALSE(image) << c.size.width;
            continue;
        }
        // Stops the test here, because the checks below read through the image.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(image->format(), QImage::Format_RGBX8888);
        EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
    }
}

TEST(Renderer, OneThreadAndManyGiveTheSameBytes) {
    const FileTree tree = testing::bushyTree(40'000, 5);
    FileTypeStatistics types = noTypes(tree);
    // Spreads 15 types over the files so that neighbouring leaves differ in colour; a leaf painted
    // with another one's colour then changes the bytes.
    for (NodeId node = 0; node < tree.nodeCount(); ++node)
        if (tree.kind(node) != NodeKind::directory) types.typeOfNode[static_cast<size_t>(node)] = node % 15;
    for (const auto& [parameters, style] : {std::pair{Parameters(), TreemapStyle::classic()},
                                            std::pair{Parameters::framed(1), TreemapStyle::framed(1)}}) {
        TreemapLayout layout(tree, 0, parameters, {640, 400});
        // Makes sure there is enough work to split: with fewer than 128 leaves there would be one
        // chunk and nothing to compare.
        ASSERT_GT(layout.leaves().size(), 1000u);
        auto one = TreemapRenderer::render(layout, tree, types, style, 1);
        auto many = TreemapRenderer::render(layout, tree, types, style, 8);
        ASSERT_TRUE(one && many);
        EXPECT_EQ(imageHash(*one), imageHash(*many));
        EXPECT_TRUE(*one == *many);
    }
}

// A type per file from the last letter of its name.
FileTypeStatistics typesByLastLetter(const FileTree& tree) {
    FileTypeStatistics types = noTypes(tree);
    for (NodeId node = 0; node < tree.nodeCount(); ++node) {
        const std::string name = tree.name(node);
        // These nodes keep the entry for no type, so the images also contain leaves without one.
        if (tree.kind(node) == NodeKind::directory || name == "tiny") continue;
        // By character code, 't' is 116 and 'h' is 104, and both leave 8 when divided by 12, while
        // 'c' (99) gives 3. Names must not be empty here, since the last character is read.
        types.typeOfNode[static_cast<size_t>(node)] = static_cast<uint16_t>(name.back() % 12);
    }
    return types;
}

TEST(Renderer, SmallFixtureImagesArePinned) {
    // Guards the pixel arithmetic (cushions, frames, separators, colours) against any change.
    const FileTree folders =
        makeTree("/r", {dir("docs", {file("a.txt", 4000), file("b.pdf", 2500), file("c.txt", 300)}),
                        dir("src", {dir("lib", {file("x.c", 1800), file("y.h", 200)})}),
                        file("movie.mov", 6000), file("tiny", 2)});
    std::vector<testing::TestNode> many;
    // The sizes run from 30 to 107 and the endings alternate, which gives many small leaves of
    // different sizes in two colours.
    for (int i = 0; i < 12; ++i)
        many.push_back(file("m" + std::to_string(i) + (i % 2 ? ".txt" : ".c"), 30 + 7 * i));
    const FileTree smallFiles =
        makeTree("/r", {dir("many", many), file("big.bin", 9000), file("half.mov", 3000)});

    TreemapStyle framed = TreemapStyle::framed(1);
    framed.labels.reset(); // fonts differ between machines
    TreemapStyle highlighted = TreemapStyle::classic();
    highlighted.colors.highlightedType = 8; // .txt and .h
    struct Case {
        const char* what;
        const FileTree* tree;
        Parameters parameters;
        TreemapStyle style;
        uint64_t hash;
    };
    // Each hash stands for all pixels of a 96 x 64 image. An intended change to layout, colours or
    // shading needs new values here, and a mismatch says only that something changed, not where.
    const Case cases[] = {
        {"classic", &folders, Parameters(), TreemapStyle::classic(), 12014942967498667820ull},
        {"framed", &folders, Parameters::framed(1), framed, 8678520180374655664ull},
        {"highlighted", &folders, Parameters(), highlighted, 17719251700902970460ull},
        {"small leaves, classic", &smallFiles, Parameters(), TreemapStyle::classic(), 997634599662933841ull},
        {"small leaves, framed", &smallFiles, Parameters::framed(1), framed, 1741047997372706093ull},
    };
    // Leaves under 8 pixels a side, narrow tall ones and wide ones are shaded by different
    // loops; between them the fixtures hold each kind.
    int small = 0, narrow = 0, wide = 0;
    for (const Case& c : cases) {
        TreemapLayout layout(*c.tree, 0, c.parameters, {96, 64});
        for (int32_t leaf : layout.leaves()) {
            const Rect& r = layout.cellRect()[static_cast<size_t>(leaf)];
            // Measured between rounded edges, as the painter does it, since a leaf 7.6 wide may
            // cover 8 pixels or 7. Leaves that cover no pixel are not counted below.
            const int64_t w = pixelEdge(r.maxX()) - pixelEdge(r.minX());
            const int64_t h = pixelEdge(r.maxY()) - pixelEdge(r.minY());
            if (w > 0 && h > 0) (w < 8 ? (h < 8 ? small : narrow) : wide) += 1;
        }
        // Three threads are as good as one here, because the bytes do not depend on the number.
        auto image = TreemapRenderer::render(layout, *c.tree, typesByLastLetter(*c.tree), c.style, 3);
        ASSERT_TRUE(image);
        EXPECT_EQ(imageHash(*image), c.hash) << c.what;
    }
    // If a change to the fixtures or the layout left one kind of leaf out, the hashes would no
    // longer cover its loop; this check notices that.
    EXPECT_TRUE(small > 0 && narrow > 0 && wide > 0) << small << " " << narrow << " " << wide;
}

// The plain kernel on one thread sets the reference, and each vector kernel has to match it byte
// for byte, alone and on 5 threads. The trees range from many small leaves to a single chain that
// ends in one leaf.
TEST(Pixels, VectorKernelsPaintTheBytesOfThePlainOne) {
    struct Named {
        const char* name;
        FileTree tree;
    };
    const Named trees[] = {{"bushy", testing::bushyTree(60'000, 3)},
                           {"flat", testing::flatTree(200, 150)},
                           {"chain", testing::folderChain(3000, 1 << 20)},
                           {"huge leaf", testing::hugeLeafTree(20'000)}};
    const std::pair<Parameters, TreemapStyle> looks[] = {{Parameters(), TreemapStyle::classic()},
                                                         {Parameters::framed(2), TreemapStyle::framed(2)}};
    int compared = 0;
    for (const Named& named : trees) {
        const FileTypeStatistics types = typesByLastLetter(named.tree);
        for (const auto& [parameters, style] : looks) {
            // A width of 1021 is no multiple of 8 or 16 pixels, so long rows end in a remainder
            // that the vector loops have to finish correctly.
            for (const Size size : {Size{1021, 637}, Size{96, 61}}) {
                const TreemapLayout layout(named.tree, 0, parameters, size);
                Canvas plain(static_cast<int64_t>(size.width), static_cast<int64_t>(size.height));
                paint(layout, named.tree, types, style, plain.buffer(), 1, Kernel::plain);
                for (Kernel kernel : {Kernel::avx2, Kernel::avx512}) {
                    // Running a kernel the processor lacks would end the test program with an
                    // illegal instruction, so such kernels are passed over.
                    if (!kernelRuns(kernel)) continue;
                    for (int threads : {1, 5}) {
                        Canvas vector(plain.width, plain.height);
                        paint(layout, named.tree, types, style, vector.buffer(), threads, kernel);
                        ASSERT_TRUE(vector.guardIntact());
                        // Compares slack and guard as well as the pixels. A plain truth check
                        // keeps a failure down to the case's name; the larger canvas alone has
                        // about 2.6 million bytes.
                        EXPECT_TRUE(vector.bytes == plain.bytes) << named.name << " " << kernelName(kernel)
                                                                 << " " << size.width << " on " << threads;
                        ++compared;
                    }
                }
            }
        }
    }
    // Reports a skip instead of a pass when nothing was compared.
    if (compared == 0) GTEST_SKIP() << "no vector kernel runs on this processor";
}

} // namespace
} // namespace quill
