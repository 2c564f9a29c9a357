#include "ScanCore/DiskScanner.h"
#include "ScanCore/FileTypeStatistics.h"
#include "ScanCore/testing/TempFolder.h"
#include "Treemap/TreemapRenderer.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::TempDir;
using testing::writeFile;

// Counts every code point as 10 pixels; cuts nothing it need not.
class WideMeasurer : public TreemapRenderer::TextMeasurer {
  public:
    double width(const std::string& text, TreemapRenderer::LabelFont) const override {
        return 10.0 * static_cast<double>(text.size());
    }
    std::string elided(const std::string&, TreemapRenderer::LabelFont, TreemapRenderer::Truncation,
                       double) const override {
        return {};
    }
};

TEST(ScannedFolder, EveryFileWithSpaceGetsACellThatLeadsBackToIt) {
    TempDir root;
    writeFile(root / "video.mkv", std::string(400'000, 'v'));
    writeFile(root / "notes.txt", std::string(90'000, 'n'));
    writeFile(root / "tab\tname.log", std::string(120'000, 't'));
    writeFile(root / "project/src/main.cpp", std::string(150'000, 'm'));
    writeFile(root / "project/src/util.cpp", std::string(100'000, 'u'));
    writeFile(root / "empty.txt", "");

    const FileTree tree = DiskScanner(root.path()).scan();
    const FileTypeStatistics types(tree);
    TreemapLayout layout(tree, 0, TreemapLayout::Parameters::framed(1), {600, 400});
    ASSERT_GT(layout.cellCount(), 1);

    int files = 0;
    for (NodeId node = 1; node < tree.nodeCount(); ++node) {
        if (tree.kind(node) != NodeKind::file) continue;
        const std::string name = tree.name(node);
        auto rect = layout.rectOfNode(node, tree);
        ASSERT_TRUE(rect) << name;
        if (tree.allocatedSize(node) == 0) {
            EXPECT_NE(layout.nodeAtPoint({rect->midX(), rect->midY()}), node) << name << " has no cell";
            continue;
        }
        ++files;
        EXPECT_EQ(layout.nodeAtPoint({rect->midX(), rect->midY()}), node) << name;
        EXPECT_EQ(layout.kindAtPoint({rect->midX(), rect->midY()}), TreemapLayout::CellKind::item);
    }
    EXPECT_EQ(files, 5);

    // project > src is one chain under one header.
    ASSERT_EQ(layout.frames().size(), 1u);
    EXPECT_EQ(tree.name(layout.frames()[0].node), "project");
    EXPECT_EQ(layout.frames()[0].titleNodes.size(), 2u);

    const auto runs = TreemapRenderer::planLabels(layout, tree, 11, 64, WideMeasurer());
    bool tabName = false;
    for (const auto& run : runs)
        tabName |= run.text == "tabname.log";
    EXPECT_TRUE(tabName) << "the tab is not drawn";

    auto image = TreemapRenderer::render(layout, tree, types, TreemapStyle::framed(1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 600);
    EXPECT_EQ(image->height(), 400);
}

} // namespace
} // namespace quill
