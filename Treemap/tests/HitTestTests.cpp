/*
 * Checks how a layout answers questions about points and nodes: which node, kind, rectangle and
 * top-level node lie at a point, and which rectangle a node has. Small trees with known node
 * numbers are laid out at fixed sizes, and tables of cases compare the answers. Nodes merged into
 * aggregates, chains of folders sharing one frame, and layouts rooted below the tree's root get
 * cases of their own. Cells and nodes are numbered separately, so a cell index must go through
 * `cellNode()` to name a node.
 */
#include "ScanCore/testing/TestTree.h"
#include "Treemap/TreemapLayout.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;
using Kind = TreemapLayout::CellKind;
using Parameters = TreemapLayout::Parameters;

// The four answers for one point, taken together so that each case can check that they agree.
struct Hit {
    std::optional<NodeId> node;
    std::optional<Kind> kind;
    std::optional<Rect> rect;
    std::optional<NodeId> topLevel;
};

Hit hitAt(const TreemapLayout& layout, Point p) {
    return {layout.nodeAtPoint(p), layout.kindAtPoint(p), layout.rectAtPoint(p),
            layout.topLevelNodeAtPoint(p)};
}

TEST(HitTests, PointsFindTheDeepestCellWithHalfOpenEdges) {
    // Two equal files: (0, 0, 10, 10) and (10, 0, 10, 10).
    const FileTree tree = makeTree("/r", {file("a", 1), file("b", 1)});
    TreemapLayout layout(tree, 0, Parameters(), {20, 10});
    // Half a pixel of width leaves no cells at all, so even the root has no rectangle here.
    TreemapLayout empty(tree, 0, Parameters(), {0.5, 10});
    struct Case {
        const char* what;
        const TreemapLayout* layout;
        Point point;
        std::optional<NodeId> node;
        std::optional<Rect> rect;
    };
    // A cell owns its left and top edges but not its right and bottom ones. So x = 10 belongs to
    // the second file, while x = 20 belongs to nothing.
    const Case cases[] = {
        {"inside the first", &layout, {3, 3}, 1, Rect{0, 0, 10, 10}},
        {"on the shared edge", &layout, {10, 5}, 2, Rect{10, 0, 10, 10}},
        {"origin", &layout, {0, 0}, 1, Rect{0, 0, 10, 10}},
        {"at x = width", &layout, {20, 5}, std::nullopt, std::nullopt},
        {"at y = height", &layout, {5, 10}, std::nullopt, std::nullopt},
        {"negative", &layout, {-0.01, 5}, std::nullopt, std::nullopt},
        {"not a number", &layout, {std::nan(""), 5}, std::nullopt, std::nullopt},
        {"empty layout", &empty, {0.1, 1}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hit hit = hitAt(*c.layout, c.point);
        EXPECT_EQ(hit.node, c.node);
        EXPECT_EQ(hit.rect, c.rect);
        // Both files sit directly below the root, so each is its own top-level node; outside the
        // layout both answers are empty.
        EXPECT_EQ(hit.topLevel, c.node);
        EXPECT_EQ(hit.kind.has_value(), c.node.has_value());
    }
    EXPECT_EQ(empty.rectOfNode(0, tree), std::nullopt);
    EXPECT_TRUE(empty.leafCells().empty());
}

TEST(HitTests, HeadersBordersAndAggregatesAnswerTheirDirectory) {
    // top (node 1) framed at scale 2 over 300 x 200; inside: big (2) and small (3), the
    // latter merged into an aggregate.
    const FileTree tree = makeTree("/r", {dir("top", {file("big", 1'000'000), file("small", 1)})});
    TreemapLayout layout(tree, 0, Parameters::framed(2), {300, 200});
    ASSERT_EQ(layout.frames().size(), 1u);
    const Rect whole{0, 0, 300, 200};
    const Rect aggregate = layout.cellRect()[static_cast<size_t>(layout.leaves().back())];
    ASSERT_EQ(layout.cellKind()[static_cast<size_t>(layout.leaves().back())], Kind::aggregate);
    // Without an area the midpoint used below would not lie inside the aggregate.
    ASSERT_GT(aggregate.width * aggregate.height, 0);

    struct Case {
        const char* what;
        Point point;
        NodeId node;
        Kind kind;
        Rect rect;
    };
    // The header and border belong to the framed directory and give its whole rectangle. The
    // aggregate also answers with that directory, but with its own kind and rectangle.
    const Case cases[] = {
        {"header strip", {150, 20}, 1, Kind::item, whole},
        {"left border", {1, 100}, 1, Kind::item, whole},
        {"content", {50, 100}, 2, Kind::item, layout.cellRect()[2]},
        {"aggregate", {aggregate.midX(), aggregate.midY()}, 1, Kind::aggregate, aggregate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hit hit = hitAt(layout, c.point);
        EXPECT_EQ(hit.node, c.node);
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.rect, c.rect);
        EXPECT_EQ(hit.topLevel, 1) << "everything here lies in the top-level directory";
    }

    // An aggregate directly below the root is no top-level node.
    const FileTree flat = makeTree("/r", {file("big", 1000), file("small", 1)});
    // The small file's share is 100 / 1001, about 0.1 square pixels, so it is merged even without
    // frames. The aggregate answers with the root, which is not a top-level node.
    TreemapLayout root(flat, 0, Parameters(), {10, 10});
    const Rect small = root.cellRect()[2];
    ASSERT_EQ(root.cellKind()[2], Kind::aggregate);
    const Point inSmall{small.midX(), small.midY()};
    EXPECT_EQ(root.nodeAtPoint(inSmall), 0);
    EXPECT_EQ(root.kindAtPoint(inSmall), Kind::aggregate);
    EXPECT_EQ(root.topLevelNodeAtPoint(inSmall), std::nullopt);

    // A file root has no children to be top-level.
    TreemapLayout single(flat, 1, Parameters(), {10, 10});
    EXPECT_EQ(single.nodeAtPoint({5, 5}), 1);
    EXPECT_EQ(single.topLevelNodeAtPoint({5, 5}), std::nullopt);
}

TEST(HitTests, RectOfNodeFollowsItemCellsDownToTheDeepestAncestor) {
    // Projects (1) > app (3) > src (4) > {main (5), util (6), tiny (7)}; other (2) beside
    // Projects is merged into the root's aggregate, tiny into src's.
    const FileTree tree = makeTree(
        "/r", {dir("Projects",
                   {dir("app", {dir("src", {file("main", 600000), file("util", 400000), file("tiny", 1)})})}),
               file("other", 1)});
    TreemapLayout layout(tree, 0, Parameters::framed(2), {300, 200});
    // Projects, app and src each lead down a single path, so one frame carries all three; only
    // Projects has the outer rectangle.
    ASSERT_EQ(layout.frames().size(), 1u);
    const Rect content = layout.frames()[0].content;
    const Rect projects = layout.cellRect()[1];
    struct Case {
        const char* what;
        NodeId node;
        std::optional<Rect> rect;
    };
    // A node without an item cell of its own takes the rectangle of its nearest ancestor that has
    // one. For `other` (2) that is the root, for `tiny` (7) it is src with the content rectangle.
    // Node 99 is past the eight nodes of the tree.
    const Case cases[] = {
        {"layout root", 0, Rect{0, 0, 300, 200}},
        {"framed directory", 1, projects},
        {"through the title chain", 3, content},
        {"end of the chain", 4, content},
        {"merged at the root", 2, Rect{0, 0, 300, 200}},
        {"merged into an aggregate", 7, content},
        {"out of range", 99, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layout.rectOfNode(c.node, tree), c.rect);
    }
    const Rect main = *layout.rectOfNode(5, tree);
    // A strictly smaller area shows that main has its own cell and did not fall back to src's
    // rectangle.
    EXPECT_LT(main.width * main.height, content.width * content.height);
    EXPECT_EQ(layout.nodeAtPoint({main.midX(), main.midY()}), 5);
    // A point in the shared header answers with the top of the chain, not with app or src.
    EXPECT_EQ(layout.nodeAtPoint({content.midX(), layout.frames()[0].header.midY()}), 1);

    TreemapLayout inner(tree, 1, Parameters(), {100, 100});
    EXPECT_EQ(inner.rectOfNode(2, tree), std::nullopt) << "outside the layout root's subtree";
    EXPECT_EQ(inner.rectOfNode(0, tree), std::nullopt) << "above the layout root";
    EXPECT_EQ(inner.rectOfNode(1, tree), (Rect{0, 0, 100, 100}));

    const auto leaves = layout.leafCells();
    ASSERT_EQ(leaves.size(), layout.leaves().size());
    // `leafCells()` keeps the order of `leaves()`, so both can be walked with one index.
    for (size_t i = 0; i < leaves.size(); ++i) {
        const auto cell = static_cast<size_t>(layout.leaves()[i]);
        EXPECT_EQ(leaves[i], (TreemapLayout::LeafCell{layout.cellNode()[cell], layout.cellKind()[cell],
                                                      layout.cellRect()[cell]}));
    }
}

TEST(CellKind, BuildsOnlyFromKnownRawValues) {
    // Raw numbers other than 0 and 1 give nothing rather than an invalid enum value.
    EXPECT_EQ(cellKindFromRaw(0), Kind::item);
    EXPECT_EQ(cellKindFromRaw(1), Kind::aggregate);
    EXPECT_EQ(cellKindFromRaw(2), std::nullopt);
    EXPECT_EQ(cellKindFromRaw(255), std::nullopt);
}

} // namespace
} // namespace quill
