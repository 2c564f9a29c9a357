#pragma once

#include "ScanCore/FileTypeStatistics.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapStyle.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quill {

// The pixel core of the renderer, free of any graphics library: it paints into any buffer
// of 8-bit red, green, blue and a fourth byte (always 255), rows `bytesPerRow` apart.
namespace TreemapPixels {

struct Buffer {
    uint8_t* bytes = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    int64_t bytesPerRow = 0; // at least 4 * width
};

// A colour component as a byte: truncation of c * 255, clamped to 0...255 (NaN gives 0).
// Written without branches so that the shading loop vectorises.
inline uint8_t colorByte(float c) {
    float scaled = c * 255.0f;
    scaled = scaled > 0.0f ? scaled : 0.0f;
    scaled = scaled < 255.0f ? scaled : 255.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

// The pixel edge of a coordinate: nearest integer, halves away from zero (std::round without
// the library call: v minus its integer part is exact here). Values far outside any bitmap,
// and NaN, are held at +-4e15 so that the conversion stays defined.
inline int64_t pixelEdge(double v) {
    constexpr double limit = 4.0e15;
    if (!(v > -limit)) return -static_cast<int64_t>(limit);
    if (v > limit) return static_cast<int64_t>(limit);
    int64_t whole = static_cast<int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

// Chunks of the parallel passes.
int64_t leafChunkCount(int64_t leaves, int processors);
int64_t frameChunkCount(int64_t frames);

// Border and header colours of a frame at a depth.
struct FrameColors {
    uint8_t border[3];
    uint8_t header[3];
};
FrameColors frameColors(const RGB& frameColor, int64_t depth);

// The colour of every leaf, in leaf order, dimmed where a highlighted type asks for it.
std::vector<RGB> leafColors(const TreemapLayout& layout, const FileTree& tree,
                            const FileTypeStatistics& types, const TreemapColors& colors, int processors = 1);

// The normalised light and shading factors of a lighting, computed once per render.
struct Shading {
    float lightX = 0, lightY = 0, lightZ = 1;
    float ambient = 0, diffuse = 1, brightness = 1;
    static Shading of(const TreemapLighting& lighting);
};

// One frame's border ring and header strip.
void paintFrame(const TreemapLayout::Frame& frame, const RGB& frameColor, const Buffer& buffer);
// One leaf as a shaded cushion, clipped to the buffer.
void paintLeaf(const Rect& rect, const TreemapLayout::Surface& surface, const RGB& color,
               const Shading& shading, bool separators, const Buffer& buffer);

// The loops that shade leaves. Every one gives the same bytes; the vector ones run only where
// the processor has their instructions.
enum class Kernel : uint8_t { plain, avx2, avx512 };
bool kernelRuns(Kernel kernel);
Kernel fastestKernel();
const char* kernelName(Kernel kernel);

// Background, frames and shaded leaves, on `processors` threads, with the fastest kernel or
// the one given (which must run here).
void paint(const TreemapLayout& layout, const FileTree& tree, const FileTypeStatistics& types,
           const TreemapStyle& style, const Buffer& buffer, int processors);
void paint(const TreemapLayout& layout, const FileTree& tree, const FileTypeStatistics& types,
           const TreemapStyle& style, const Buffer& buffer, int processors, Kernel kernel);

} // namespace TreemapPixels
} // namespace quill
