#include "App/MainWindow/StatusBar.h"

#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Widgets/Support.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(StatusBar, ShowsTheHoveredNodeElseTheSelectionElseTheHint) {
    resetSettings();
    ShownScan scan;
    StatusBar bar(scan.model.get());
    bar.show();
    EXPECT_FALSE(bar.shownNode().has_value());
    EXPECT_EQ(bar.hintText(),
              "Click to select · double-click or pinch to zoom in · Esc or pinch to zoom out · "
              "right-click for more");

    scan.model->select(scan.at("media/song.mp3"));
    EXPECT_EQ(bar.shownNode(), scan.at("media/song.mp3"));
    EXPECT_EQ(bar.pathText(), "/tmp/quill-main/media/song.mp3");
    EXPECT_EQ(bar.sizeText(), formatByteCount(12'000));
    EXPECT_EQ(bar.kindText(),
              contentTypeDescription(nodeContentType(scan.tree(), scan.at("media/song.mp3"))));
    EXPECT_TRUE(bar.hintText().isEmpty());

    scan.model->setHoveredNode(scan.at("pipe")); // the pointer wins; a type without a description is "Item"
    EXPECT_EQ(bar.shownNode(), scan.at("pipe"));
    EXPECT_EQ(bar.kindText(), "Item");
    scan.model->setHoveredNode(std::nullopt);
    EXPECT_EQ(bar.shownNode(), scan.at("media/song.mp3"));
}

} // namespace
} // namespace quill
