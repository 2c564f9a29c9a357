#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapStyle.h"

#include <functional>
#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(TreemapColors, TypeColorsComeFromThePaletteAndOthersAreGrey) {
    const TreemapColors colors;
    const RGB grey{0.62f, 0.62f, 0.62f};
    struct Case {
        std::optional<int64_t> type;
        RGB expected;
    };
    const Case cases[] = {
        {std::nullopt, grey},        {12, grey}, {1000, grey}, {0, {0.25f, 0.47f, 0.95f}},
        {11, {0.78f, 0.62f, 0.42f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colors.color(c.type), c.expected) << c.type.value_or(-1);
}

TEST(TreemapStyle, PresetsHoldTheirLooks) {
    EXPECT_EQ(TreemapStyle::classic(), TreemapStyle());
    const TreemapStyle classic = TreemapStyle::classic();
    EXPECT_FALSE(classic.separators);
    EXPECT_FALSE(classic.labels);
    EXPECT_EQ(classic.colors.background, RGB(0));
    EXPECT_EQ(classic.lighting, TreemapLighting());

    const TreemapStyle framed = TreemapStyle::framed(2);
    ASSERT_TRUE(framed.labels);
    EXPECT_EQ(framed.labels->fontSize, 22);
    EXPECT_EQ(framed.labels->minimumFileLabelWidth, 128);
    EXPECT_TRUE(framed.separators);
    EXPECT_EQ(framed.colors.background, RGB(0.1f));
    EXPECT_EQ(framed.colors.typeColors, classic.colors.typeColors);
    EXPECT_EQ(framed.lighting.ambient, 0.55f);
    EXPECT_EQ(framed.lighting.brightness, 1.05f);

    const auto parameters = TreemapLayout::Parameters::framed(2);
    EXPECT_EQ(parameters, (TreemapLayout::Parameters{0.22f, 0.7f, 64, 16, 4, 32}));
    EXPECT_EQ(TreemapLayout::Parameters(), (TreemapLayout::Parameters{0.4f, 0.9f, 4, 3, 0, 0}));
}

TEST(RGB, ComparesAndHashesByChannel) {
    const RGB a{0, 0.5f, 1};
    EXPECT_EQ(a, (RGB{0, 0.5f, 1})); // a value built apart, not the same object
    EXPECT_EQ(a, (RGB{-0.0f, 0.5f, 1}));
    for (const RGB& other : {RGB{0.001f, 0.5f, 1}, RGB{0, 0.501f, 1}, RGB{0, 0.5f, 0.999f}})
        EXPECT_NE(a, other) << "every channel counts";
    EXPECT_NE(a, (RGB{0, 0.5f, 0.999f}));
    EXPECT_EQ(RGB(0.3f), (RGB{0.3f, 0.3f, 0.3f}));
    const std::hash<RGB> hash;
    EXPECT_EQ(hash(RGB{-0.0f, 0.5f, 1}), hash(a)) << "0 and -0 are equal and must hash alike";
    EXPECT_NE(hash(RGB{1, 0.5f, 0}), hash(a)) << "channels are hashed in order";
}

} // namespace
} // namespace quill
