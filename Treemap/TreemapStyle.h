#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quill {

// An sRGB colour, channels from 0 to 1.
struct RGB {
    float red = 0;
    float green = 0;
    float blue = 0;

    constexpr RGB() = default;
    constexpr RGB(float r, float g, float b) : red(r), green(g), blue(b) {}
    constexpr explicit RGB(float gray) : red(gray), green(gray), blue(gray) {}

    friend constexpr bool operator==(const RGB&, const RGB&) = default;
};

struct TreemapColors {
    // The colours of file types 0 to 11 (type 0 is the largest type of a scan).
    static constexpr std::array<RGB, 12> palette{{
        {0.25f, 0.47f, 0.95f},
        {0.93f, 0.30f, 0.27f},
        {0.33f, 0.78f, 0.33f},
        {0.96f, 0.82f, 0.22f},
        {0.25f, 0.82f, 0.88f},
        {0.82f, 0.38f, 0.88f},
        {0.97f, 0.58f, 0.18f},
        {0.55f, 0.43f, 0.95f},
        {0.62f, 0.84f, 0.24f},
        {0.95f, 0.47f, 0.66f},
        {0.24f, 0.62f, 0.58f},
        {0.78f, 0.62f, 0.42f},
    }};

    std::vector<RGB> typeColors{palette.begin(), palette.end()};
    RGB otherFileColor{0.62f, 0.62f, 0.62f};
    RGB directoryColor{0.45f, 0.45f, 0.48f};
    RGB aggregateColor{0.52f, 0.52f, 0.55f};
    RGB background{0, 0, 0};
    RGB frameColor{0.3f, 0.3f, 0.3f};
    // When set, leaves not of this type index are dimmed.
    std::optional<int64_t> highlightedType;
    float dimFactor = 0.28f;

    // The colour of a type index; none, or an index past typeColors, is otherFileColor.
    RGB color(std::optional<int64_t> typeIndex) const {
        if (!typeIndex || *typeIndex < 0 || static_cast<uint64_t>(*typeIndex) >= typeColors.size())
            return otherFileColor;
        return typeColors[static_cast<size_t>(*typeIndex)];
    }

    friend bool operator==(const TreemapColors&, const TreemapColors&) = default;
};

struct TreemapLighting {
    // Direction towards the light: x to the right, y downwards, z towards the viewer.
    struct Direction {
        float x = -1;
        float y = -1;
        float z = 10;
        friend constexpr bool operator==(const Direction&, const Direction&) = default;
    };

    float ambient = 0.25f;
    float brightness = 1.15f;
    Direction light;

    friend constexpr bool operator==(const TreemapLighting&, const TreemapLighting&) = default;
};

// Label sizes in pixels.
struct TreemapLabelStyle {
    double fontSize = 11;
    double minimumFileLabelWidth = 64;

    static constexpr TreemapLabelStyle forScale(double scale) { return {11 * scale, 64 * scale}; }

    friend constexpr bool operator==(const TreemapLabelStyle&, const TreemapLabelStyle&) = default;
};

struct TreemapStyle {
    TreemapColors colors;
    TreemapLighting lighting;
    // Leaves the last column and row of every leaf wider (higher) than 3 pixels unpainted.
    bool separators = false;
    // When set, header titles and file names are drawn.
    std::optional<TreemapLabelStyle> labels;

    // The classic look: deep cushions, no frames, no separators, no text.
    static TreemapStyle classic();
    // The framed look for a display scale (pixels per point).
    static TreemapStyle framed(double scale);

    friend bool operator==(const TreemapStyle&, const TreemapStyle&) = default;
};

} // namespace quill

template <> struct std::hash<quill::RGB> { size_t operator()(const quill::RGB& color) const noexcept; };
