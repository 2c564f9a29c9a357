/*
 * Builds the two preset styles, the framed one as changes to the member defaults, and hashes
 * colours in line with their equality.
 */
#include "Treemap/TreemapStyle.h"

#include <bit>
#include <functional>

namespace quill {

TreemapStyle TreemapStyle::classic() {
    static const TreemapStyle shared{};
    return shared;
}

TreemapStyle TreemapStyle::framed(double scale) {
    TreemapStyle style;
    style.colors.directoryColor = {0.40f, 0.41f, 0.44f};
    style.colors.aggregateColor = {0.47f, 0.48f, 0.51f};
    style.colors.background = RGB(0.1f);
    style.colors.frameColor = {0.30f, 0.31f, 0.34f};
    style.lighting.ambient = 0.55f;
    style.lighting.brightness = 1.05f;
    style.separators = true;
    // A scale of 2 gives labels of 22 pixels and a least file label width of 128.
    style.labels = TreemapLabelStyle::forScale(scale);
    return style;
}

} // namespace quill

size_t std::hash<quill::RGB>::operator()(const quill::RGB& color) const noexcept {
    size_t seed = 0;
    for (float channel : {color.red, color.green, color.blue}) {
        // Adding +0 turns -0 into +0, so equal colours hash alike.
        uint32_t bits = std::bit_cast<uint32_t>(channel + 0.0f);
        // Mixing in the shifted seed makes the order of the channels count, so swapping red and
        // blue normally changes the hash.
        seed ^= std::hash<uint32_t>()(bits) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
