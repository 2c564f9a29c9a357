/*
 * Checks how a file tree becomes nested rectangles, from the arithmetic that fills one rect up to
 * whole layouts with frames. Each layout test builds a small tree, constructs a layout from it in
 * one call and then reads parallel arrays indexed by cell id: node, kind, rect, first child and
 * child count. Expected values name nodes by id, given breadth-first with the root at 0, so adding
 * a node to a fixture shifts the ids that follow it. Cell ids are a numbering of their own, which
 * may happen to agree with the node ids in a small fixture.
 */
#include "ScanCore/testing/TestTree.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/testing/SyntheticTree.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;
using Kind = TreemapLayout::CellKind;
using Parameters = TreemapLayout::Parameters;

// Compares the four stored fields one by one with an absolute tolerance, which absorbs the
// rounding in sides such as 12/7. The checks do not stop at the first mismatch, so a failure shows
// all wrong fields of the rect.
void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// The children of a cell as a list of cell ids.
std::vector<int32_t> childCells(const TreemapLayout& layout, int32_t cell) {
    // Siblings have consecutive cell ids, so the first id and a count describe them. For a leaf
    // the count is 0 and the first-child entry is never read.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < layout.cellChildCount()[cell]; ++i)
        out.push_back(layout.cellFirstChild()[cell] + i);
    return out;
}

// In the first case 6 and 6 fill a column 12 / 4 = 3 wide. In the 3 x 4 that remains the width is
// the shorter side, so 4 and 3 form a row 7/3 high. The last 5 units have 3 x 5/3 left: 2 alone
// has ratio 1.39, but a second 2 beside it would make 2.88, so 2, 2 and 1 each stand in a row of
// their own.
TEST(Squarify, WorkedExamples) {
    struct Case {
        std::vector<double> areas;
        Rect rect;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {{6, 6, 4, 3, 2, 2, 1},
         {0, 0, 6, 4},
         {{0, 0, 3, 2},
          {0, 2, 3, 2},
          {3, 0, 12.0 / 7, 7.0 / 3},
          {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
          {3, 7.0 / 3, 1.2, 5.0 / 3},
          {4.2, 7.0 / 3, 1.2, 5.0 / 3},
          {5.4, 7.0 / 3, 0.6, 5.0 / 3}}},
        {{50, 30, 20}, {0, 0, 10, 10}, {{0, 0, 5, 10}, {5, 0, 5, 6}, {5, 6, 5, 4}}},
        // Equal worst ratios: [0.5] alone has worst 2, [0.5, 0.5] too, so the second joins.
        {{0.5, 0.5}, {0, 0, 1, 1}, {{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}}},
        // Areas short of the rect: the last row and its last item take what is left.
        {{4, 2}, {0, 0, 4, 4}, {{0, 0, 4, 8.0 / 3}, {0, 8.0 / 3, 4, 4.0 / 3}}},
        // The first row takes the whole width; what is left has no height for the rest.
        {{16, 0, 0}, {1, 2, 4, 4}, {{1, 2, 4, 4}, {1, 2, 0, 0}, {1, 2, 0, 0}}},
    };
    for (const Case& c : cases) {
        // The area counts are 7, 3, 2, 2 and 3, so the trace narrows a failure down without always
        // naming a single case.
        SCOPED_TRACE(c.areas.size());
        auto rects = TreemapLayout::squarify(c.areas, c.rect);
        // Fatal, because the loop below indexes the expected rects by the result's size.
        ASSERT_EQ(rects.size(), c.expected.size());
        for (size_t i = 0; i < rects.size(); ++i)
            expectRectNear(rects[i], c.expected[i]);
    }
}

// Staying inside the rect, having no overlapping pair and covering the full area together prove a
// tiling; each of the three alone would let gaps or overlaps through.
TEST(Squarify, TilesTheRectWithoutOverlapAndReachesItsFarEdges) {
    // The fixed seed makes the engine give the same numbers on every run, so a failing trial can
    // be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> size(0.01, 1000);
    for (int trial = 0; trial < 50; ++trial) {
        const Rect rect{3.25, 1.5, 97.3 + trial, 41.7 + 2 * trial};
        // Trial 0 has a single area, and the last trial has 1 + 49 * 3 = 148.
        std::vector<double> areas(1 + trial * 3);
        double total = 0;
        for (double& a : areas)
            total += a = size(random);
        // The areas go in from largest to smallest, as they do in the worked examples.
        std::sort(areas.begin(), areas.end(), std::greater<>());
        // Scales the areas so that they add up to the area of the rect; without this the coverage
        // check at the end would say nothing about gaps.
        for (double& a : areas)
            a *= rect.width * rect.height / total;
        const auto rects = TreemapLayout::squarify(areas, rect);

        double covered = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            // The near edges are compared exactly, while the far ones are sums that may round up
            // by a hair and so get a tolerance.
            EXPECT_GE(r.minX(), rect.minX());
            EXPECT_GE(r.minY(), rect.minY());
            EXPECT_LE(r.maxX(), rect.maxX() + 1e-9);
            EXPECT_LE(r.maxY(), rect.maxY() + 1e-9);
            covered += r.width * r.height;
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const Rect& o = rects[j];
                // The overlap on an axis is the smaller far edge minus the larger near edge, and
                // is negative when there is a gap. Neighbours share an edge, so one of the two
                // values is about 0; only when both exceed the tolerance do the rects really
                // overlap.
                double overlapW = std::min(r.maxX(), o.maxX()) - std::max(r.minX(), o.minX());
                double overlapH = std::min(r.maxY(), o.maxY()) - std::max(r.minY(), o.minY());
                EXPECT_FALSE(overlapW > 1e-9 && overlapH > 1e-9) << trial << ": " << i << " and " << j;
            }
        }
        // The tolerance is relative to the area, because the rounding errors of up to 148 products
        // add up.
        EXPECT_NEAR(covered, rect.width * rect.height, 1e-6 * rect.width * rect.height);
        // The last row absorbs the rounding, so the far edges are met (to the last bits of
        // x + width, which a rect stores apart).
        EXPECT_NEAR(rects.back().maxX(), rect.maxX(), 1e-12 * rect.maxX());
        EXPECT_NEAR(rects.back().maxY(), rect.maxY(), 1e-12 * rect.maxY());
    }
}

// For the 10 wide rect, 4 * 0.4 / 10 = 0.16, which gives the terms 1.6x - 0.16x². They are 0 at
// both edges and peak in the middle at 8 - 4 = 4, which is the height 0.4 times the width. An axis
// without extent would divide by zero, so it has to leave its two terms alone.
TEST(Surface, RidgeAddsParabolaPerAxisAndSkipsAxesWithoutExtent) {
    struct Case {
        Rect rect;
        TreemapLayout::Surface expected;
    };
    const Case cases[] = {
        // 4h / (max - min) = 0.16 on x, 0.32 on y, times (min + max) for the linear term.
        {{0, 0, 10, 5}, {1.6f, -0.16f, 1.6f, -0.32f}},
        {{2, 0, 0, 5}, {0, 0, 1.6f, -0.32f}},
        {{0, 3, 10, 0}, {1.6f, -0.16f, 0, 0}},
    };
    for (const Case& c : cases) {
        TreemapLayout::Surface surface;
        surface.addRidge(c.rect, 0.4f);
        EXPECT_FLOAT_EQ(surface.x1, c.expected.x1);
        EXPECT_FLOAT_EQ(surface.x2, c.expected.x2);
        EXPECT_FLOAT_EQ(surface.y1, c.expected.y1);
        EXPECT_FLOAT_EQ(surface.y2, c.expected.y2);
    }
}

TEST(TreemapLayout, DegenerateInputsGiveEmptyOrSingleCellLayouts) {
    // The ids are a 1, y 2 and x 3, so root 2 below is the file y.
    const FileTree tree = makeTree("/r", {dir("a", {file("x", 10)}), file("y", 5)});
    struct Case {
        const char* what;
        NodeId root;
        Size size;
        int64_t cells;
    };
    const Case cases[] = {
        {"side below 1", 0, {0.5, 100}, 0},          {"height below 1", 0, {100, 0.99}, 0},
        {"not a number", 0, {std::nan(""), 100}, 0}, {"root past the tree", 99, {100, 100}, 0},
        {"negative root", -1, {100, 100}, 0},        {"file root", 2, {40, 30}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreemapLayout layout(tree, c.root, Parameters(), c.size);
        EXPECT_EQ(layout.cellCount(), c.cells);
        // The root is reported as it was passed in, even when it is negative or past the tree and
        // no cell exists.
        EXPECT_EQ(layout.root(), c.root);
        // NaN is not equal even to itself, so an equality check on that size could not pass.
        if (!std::isnan(c.size.width)) {
            EXPECT_EQ(layout.size(), c.size);
        }
        EXPECT_EQ(layout.parameters(), Parameters());
        EXPECT_TRUE(layout.frames().empty());
        // The only layout here with a cell has a file as its root, so its leaf count equals its
        // cell count.
        EXPECT_EQ(static_cast<int64_t>(layout.leaves().size()), c.cells);
        if (c.cells == 1) {
            EXPECT_EQ(layout.cellKind()[0], Kind::item);
            EXPECT_EQ(layout.cellRect()[0], (Rect{0, 0, 40, 30}));
            EXPECT_EQ(layout.cellNode()[0], c.root);
        }
    }
}

// A directory opens only if it has a child with a size and both of its own sides are long enough.
// Otherwise it stays a single leaf, so that its area is still drawn. The ids are empty 1, zeros 2
// and narrow 3.
TEST(TreemapLayout, DirectoriesWithoutDrawableChildrenAreLeaves) {
    const FileTree tree = makeTree("/r", {dir("empty"), dir("zeros", {file("z1", 0), file("z2", 0)}),
                                          dir("narrow", {file("a", 100), file("b", 100)})});
    struct Case {
        const char* what;
        NodeId root;
        Size size;
    };
    const Case cases[] = {
        {"no children", 1, {50, 50}},
        {"only zero sizes", 2, {50, 50}},
        {"2.9 pixels wide", 3, {2.9, 50}},
        {"2.9 pixels high", 3, {50, 2.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreemapLayout layout(tree, c.root, Parameters(), c.size);
        ASSERT_EQ(layout.cellCount(), 1);
        EXPECT_EQ(layout.leaves(), std::vector<int32_t>{0});
        EXPECT_EQ(layout.cellChildCount()[0], 0);
    }
    // The limit itself counts as wide enough: at 2.9 the directory stays closed, at 3 there are
    // cells for it and its two files.
    TreemapLayout opened(tree, 3, Parameters(), {3, 50});
    EXPECT_EQ(opened.cellCount(), 3) << "3 pixels is wide enough to open";
}

TEST(TreemapLayout, EqualSizesKeepTreeOrderAndLargerComeFirst) {
    const FileTree tree =
        makeTree("/r", {file("a", 10), file("b", 30), file("c", 10), file("d", 0), file("e", 30)});
    // 800 square pixels for a total size of 80 give 10 per unit, so even the children of size 10
    // get 100 and none is merged into an aggregate.
    TreemapLayout layout(tree, 0, Parameters(), {80, 10});
    ASSERT_EQ(layout.cellChildCount()[0], 4) << "the zero-size child gets no cell";
    std::vector<int32_t> nodes;
    for (int32_t cell : childCells(layout, 0))
        nodes.push_back(layout.cellNode()[cell]);
    // By size the order is 30, 30, 10, 10. Within each pair the lower id comes first: b (2) before
    // e (5), then a (1) before c (3). An unstable sort could swap equal files.
    EXPECT_EQ(nodes, (std::vector<int32_t>{2, 5, 1, 3}));
}

// Children whose share of the area falls below the minimum are merged into one cell behind the
// larger ones. In the first case a unit of size gets 100 / 1001 of a square pixel, so the small
// file has about 0.1 and is merged even though it is alone.
TEST(TreemapLayout, SmallChildrenShareOneAggregateCell) {
    struct Case {
        const char* what;
        std::vector<testing::TestNode> children;
        std::vector<Kind> kinds;
        double lastArea;
    };
    const Case cases[] = {
        {"one large, one small",
         {file("big", 1000), file("small", 1)},
         {Kind::item, Kind::aggregate},
         100 - 1000 * (100.0 / 1001)},
        {"all small",
         {file("a", 1), file("b", 1), file("c", 1), file("huge-but-empty", 0)},
         {Kind::aggregate},
         100},
        {"none small", {file("a", 1), file("b", 1)}, {Kind::item, Kind::item}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileTree tree = makeTree("/r", c.children);
        Parameters parameters;
        // The case with a single expected cell is the one where everything is merged, and it needs
        // a higher limit. The file without size adds nothing to the total, so the shares are
        // thirds.
        if (c.kinds.size() == 1) parameters.minimumCellArea = 40; // 100 / 3 each is below
        TreemapLayout layout(tree, 0, parameters, {10, 10});
        const auto cells = childCells(layout, 0);
        ASSERT_EQ(cells.size(), c.kinds.size());
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(layout.cellKind()[cells[i]], c.kinds[i]);
        const Rect& last = layout.cellRect()[cells.back()];
        // The aggregate has to receive the summed area of what it replaces, or the parent would
        // not be filled.
        EXPECT_NEAR(last.width * last.height, c.lastArea, 1e-9);
        if (c.kinds.back() == Kind::aggregate) {
            EXPECT_EQ(layout.cellNode()[cells.back()], 0) << "an aggregate carries its directory's id";
            EXPECT_EQ(layout.leaves().back(), cells.back());
        }
        // Leaves are exactly the cells without children.
        std::vector<int32_t> childless;
        // The plain comparison in ascending id order works because the root is the only opened
        // directory; with deeper trees, leaves follow the depth-first order instead.
        for (int32_t cell = 0; cell < layout.cellCount(); ++cell)
            if (layout.cellChildCount()[cell] == 0) childless.push_back(cell);
        EXPECT_EQ(layout.leaves(), childless);
    }
}

TEST(TreemapLayout, OrdersCellsLeavesAndFramesDepthFirst) {
    // d1 holds files and an aggregate; its leaves come before those of its later sibling.
    const FileTree tree =
        makeTree("/r", {dir("d1", {file("f1", 600000), file("f2", 300000), file("tiny", 1)}),
                        dir("d2", {file("g", 500000)}), file("h", 400000)});
    // 120,000 square pixels over a total size of about 1.8 million leave the file of size 1 less
    // than 0.07, so it becomes d1's aggregate.
    TreemapLayout layout(tree, 0, Parameters::framed(1), {400, 300});
    // Cells: root, its three children (d1, d2, h), then d1's children, then d2's.
    ASSERT_EQ(layout.cellChildCount()[0], 3);
    EXPECT_EQ(layout.cellFirstChild()[0], 1);
    // The totals 900,001, 500,000 and 400,000 already fall in tree order, so these cells have the
    // same ids as their nodes.
    const int32_t d1 = 1, d2 = 2, h = 3;
    EXPECT_EQ(layout.cellNode()[d1], 1);
    EXPECT_EQ(layout.cellNode()[d2], 2);
    EXPECT_EQ(layout.cellNode()[h], 3);
    EXPECT_EQ(layout.cellFirstChild()[d1], 4);
    ASSERT_EQ(layout.cellChildCount()[d1], 3);
    EXPECT_EQ(layout.cellKind()[6], Kind::aggregate);
    EXPECT_EQ(layout.cellFirstChild()[d2], 7);
    // Cell h has a lower id than the files in d1 and d2 but comes last, because the leaves follow
    // the walk through the tree: d1's 4, 5 and 6, then d2's 7, then 3.
    EXPECT_EQ(layout.leaves(), (std::vector<int32_t>{4, 5, 6, 7, 3}));
    ASSERT_EQ(layout.frames().size(), 2u);
    EXPECT_EQ(layout.frames()[0].node, 1);
    EXPECT_EQ(layout.frames()[1].node, 2);
    // Every child lies inside its parent's content.
    for (const auto& frame : layout.frames()) {
        for (int32_t cell = 0; cell < layout.cellCount(); ++cell) {
            // An aggregate carries its directory's node id too, so the kind is needed to find the
            // directory's own cell.
            if (layout.cellNode()[cell] != frame.node || layout.cellKind()[cell] != Kind::item) continue;
            for (int32_t child : childCells(layout, cell)) {
                const Rect& r = layout.cellRect()[child];
                EXPECT_GE(r.minX(), frame.content.minX());
                EXPECT_GE(r.minY(), frame.content.minY());
                EXPECT_LE(r.maxX(), frame.content.maxX() + 1e-9);
                EXPECT_LE(r.maxY(), frame.content.maxY() + 1e-9);
            }
        }
    }
}

// At scale 2 the inset is 4 and the header 32 high. A 300 x 200 cell keeps 292 x 192 inside the
// inset, and the header leaves 160 for the content, which starts at 4 + 32 = 36. Inset and header
// are decided separately, so a cell can have one without the other; with neither it has no frame.
TEST(TreemapLayout, FramedDirectoriesGetInsetAndHeaderWhenLargeEnough) {
    Parameters headerOnly = Parameters::framed(1);
    headerOnly.directoryPadding = 10; // needs more than 60 pixels a side
    headerOnly.headerHeight = 10;     // needs 30 high and 50 wide
    struct Case {
        const char* what;
        Parameters parameters;
        Size size;
        bool framed;
        Rect header;
        Rect content;
    };
    const Case cases[] = {
        {"300 x 200 at scale 2", Parameters::framed(2), {300, 200}, true, {4, 4, 292, 32}, {4, 36, 292, 160}},
        {"24 x 200 at scale 2: no inset, no header", Parameters::framed(2), {24, 200}, false, {}, {}},
        {"too narrow for the inset, not for the header",
         headerOnly,
         {60, 100},
         true,
         {0, 0, 60, 10},
         {0, 10, 60, 90}},
        {"classic", Parameters(), {300, 200}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileTree tree = makeTree("/r", {dir("top", {file("a", 300), file("b", 200)})});
        // The layout root never has a frame; its only child is laid out by the general case.
        TreemapLayout layout(tree, 0, c.parameters, c.size);
        ASSERT_EQ(layout.cellChildCount()[0], 1);
        // The frame is cut out of the cell, so the directory's cell keeps its full rect and only
        // its children move inwards.
        EXPECT_EQ(layout.cellRect()[1], (Rect{0, 0, c.size.width, c.size.height}));
        if (!c.framed) {
            EXPECT_TRUE(layout.frames().empty());
            continue;
        }
        ASSERT_EQ(layout.frames().size(), 1u);
        const auto& frame = layout.frames()[0];
        EXPECT_EQ(frame.node, 1);
        EXPECT_EQ(frame.depth, 1);
        EXPECT_EQ(frame.rect, (Rect{0, 0, c.size.width, c.size.height}));
        EXPECT_EQ(frame.header, c.header);
        EXPECT_EQ(frame.content, c.content);
        EXPECT_EQ(frame.titleNodes, std::vector<NodeId>{1});
        // The children have to start below the header, or they would cover the title.
        for (int32_t child : childCells(layout, 1))
            EXPECT_GE(layout.cellRect()[child].minY(), c.content.minY());
    }
}

TEST(TreemapLayout, SingleChildChainsShareTheOuterHeader) {
    // Projects > app > {two files}: one frame names both; app fills the frame's content.
    const FileTree tree =
        makeTree("/r", {dir("Projects", {dir("app", {dir("src", {file("main", 600), file("util", 400)})})})});
    TreemapLayout layout(tree, 0, Parameters::framed(2), {300, 200});
    ASSERT_EQ(layout.frames().size(), 1u);
    const auto& frame = layout.frames()[0];
    // The title lists the chain from the outermost folder inwards: Projects 1, app 2 and src 3,
    // the first folder with more than one child.
    EXPECT_EQ(frame.titleNodes, (std::vector<NodeId>{1, 2, 3}));
    // Cells: root, Projects, app, src, then src's two files.
    ASSERT_EQ(layout.cellCount(), 6);
    // The inner folders of the chain take no inset or header of their own, so their rects are
    // exactly the frame's content.
    EXPECT_EQ(layout.cellRect()[2], frame.content);
    EXPECT_EQ(layout.cellRect()[3], frame.content);
    EXPECT_EQ(layout.cellChildCount()[3], 2);
    EXPECT_EQ(layout.cellRect()[4].minY(), frame.content.minY());

    // The chain stops at a directory whose only child is a file: that file gets its cell.
    const FileTree toFile = makeTree("/r", {dir("outer", {dir("inner", {file("only", 5)})})});
    TreemapLayout stop(toFile, 0, Parameters::framed(2), {300, 200});
    ASSERT_EQ(stop.frames().size(), 1u);
    // The title holds directories only: the file, node 3, is left out although it is an only child
    // as well.
    EXPECT_EQ(stop.frames()[0].titleNodes, (std::vector<NodeId>{1, 2}));
    EXPECT_EQ(stop.cellCount(), 4);
    EXPECT_EQ(stop.cellRect()[3], stop.frames()[0].content);

    // An empty directory at the end of a chain is a leaf of the content's size.
    const FileTree toEmpty = makeTree("/r", {dir("outer", {dir("inner", {dir("empty"), file("zero", 0)})})});
    TreemapLayout empty(toEmpty, 0, Parameters::framed(2), {300, 200});
    EXPECT_EQ(empty.frames().size(), 0u) << "outer's only child has no size, so outer is a leaf";
}

// With 200,000 nested folders, a layout that called itself once per level could run out of stack.
// The chain therefore has to be walked in a loop, for the plain look and for the framed one.
TEST(TreemapLayout, DeepChainsLayOutWithoutRecursion) {
    constexpr int64_t depth = 200'000;
    const FileTree tree = testing::folderChain(depth, 4096);
    for (const Parameters& parameters : {Parameters(), Parameters::framed(2)}) {
        TreemapLayout layout(tree, 0, parameters, {800, 600});
        // root + every folder + the file, each a cell filling what its parent leaves.
        ASSERT_EQ(layout.cellCount(), depth + 2);
        ASSERT_EQ(layout.leaves().size(), 1u);
        // The ids run down the chain from the root at 0 through the folders 1 to 200,000, so the
        // file is the last node.
        EXPECT_EQ(layout.cellNode()[static_cast<size_t>(layout.leaves()[0])], depth + 1);
        if (parameters.headerHeight > 0) {
            ASSERT_EQ(layout.frames().size(), 1u);
            // One header names the whole chain, so the title list grows with the depth of the
            // tree.
            EXPECT_EQ(static_cast<int64_t>(layout.frames()[0].titleNodes.size()), depth);
        } else {
            EXPECT_TRUE(layout.frames().empty());
        }
    }
}

TEST(TreemapLayout, RemovedNodesAreLeftOut) {
    // After a removal the parent's children are an explicit list, not an id range.
    FileTree tree = makeTree("/r", {dir("d", {file("a", 100), file("b", 60), file("c", 40)}), file("e", 10)});
    tree.markRemoved(4); // b: ids are given breadth-first, d 1, e 2, a 3, b 4, c 5
    TreemapLayout layout(tree, 0, Parameters(), {100, 100});
    std::vector<int32_t> nodes;
    for (int32_t cell = 0; cell < layout.cellCount(); ++cell)
        nodes.push_back(layout.cellNode()[cell]);
    // Node 4 is gone while 5 keeps its id, so ids are not renumbered. Taking a's id and counting
    // upwards would bring b back and lose c.
    EXPECT_EQ(nodes, (std::vector<int32_t>{0, 1, 2, 3, 5}));
    const Rect& d = layout.cellRect()[1];
    // The removed 60 must also leave the totals: d falls from 200 to 140 and the root from 210 to
    // 150, which gives d 9333.3 of the 10,000 square pixels.
    EXPECT_NEAR(d.width * d.height, 10000 * 140.0 / 150, 1e-9);
}

TEST(TreemapLayout, CushionsFallOffWithDepth) {
    // The root's ridge has cushionHeight; cells one level below add cushionHeight * falloff.
    const FileTree tree = makeTree("/r", {file("a", 1), file("b", 1)});
    TreemapLayout layout(tree, 0, Parameters(), {20, 10});
    // On x the root adds 1.6 and -0.08 over its width of 20, and the leaf 1.44 and -0.144 over its
    // width of 10, so the sums are 3.04 and -0.224.
    TreemapLayout::Surface expected;
    expected.addRidge({0, 0, 20, 10}, 0.4f);
    expected.addRidge(layout.cellRect()[1], 0.4f * 0.9f);
    // Exact equality holds only if the layout does the same float arithmetic, including the
    // rounding of 0.4f * 0.9f.
    EXPECT_EQ(layout.leafSurfaces()[0], expected);
}

} // namespace
} // namespace quill
