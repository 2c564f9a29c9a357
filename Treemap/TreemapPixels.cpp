/*
 * Turns a finished treemap layout into pixels by writing layers into a caller's buffer: background
 * first, then directory frames, then shaded leaves, each pass overwriting what lies below it.
 * Every pass is cut into index ranges that go to parallelFor, and the ranges write separate pixels
 * or separate result slots, so no locks are used. Leaf colours are worked out in a pass of their
 * own before shading and are indexed by position in the leaf list, not by cell id. Shading runs
 * either in the plain loop here or in a vector kernel chosen at run time; the vector path may put
 * large leaves aside and shade them in bands of rows afterwards.
 */
#include "Treemap/TreemapPixels.h"

#include "Platform/ThreadPool.h"
#include "Treemap/ShadingKernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace quill::TreemapPixels {

namespace {

struct Span {
    int64_t begin = 0;
    int64_t end = 0;
};

// Fills the half-open pixel range from...to of one row, and does nothing when to is not above
// from; paintFrame relies on that for borders of zero width. The word is assembled with memcpy, so
// the bytes land as red, green, blue, 255 on either byte order and the row needs no alignment.
void fillRow(uint8_t* row, int64_t from, int64_t to, const uint8_t color[3]) {
    const uint8_t bytes[4] = {color[0], color[1], color[2], 255};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    for (int64_t x = from; x < to; ++x)
        std::memcpy(row + 4 * x, &word, 4);
}

} // namespace

// Paints only the ring outside the content rect. Nested frames lie inside that content, so frames
// can be painted in any order and on different threads without one covering another.
void paintFrame(const TreemapLayout::Frame& frame, const RGB& frameColor, const Buffer& buffer) {
    const int64_t W = buffer.width, H = buffer.height;
    const int64_t x0 = std::max<int64_t>(0, pixelEdge(frame.rect.minX()));
    const int64_t x1 = std::min(W, pixelEdge(frame.rect.maxX()));
    if (x1 <= x0) return;
    const int64_t cx0 = std::max<int64_t>(0, pixelEdge(frame.content.minX()));
    // The maximum keeps the range from turning negative. With an empty content range cx1 equals
    // cx0, and the left and right border fills then meet and cover the whole row.
    const int64_t cx1 = std::max(cx0, std::min(W, pixelEdge(frame.content.maxX())));
    const int64_t cy0 = pixelEdge(frame.content.minY());
    const int64_t cy1 = std::max(cy0, std::min(H, pixelEdge(frame.content.maxY())));
    // Without a header both bounds stay 0, so the header test below fails for every row.
    int64_t hy0 = 0, hy1 = 0;
    if (!frame.header.isNull()) {
        hy0 = std::max<int64_t>(0, pixelEdge(frame.header.minY()));
        hy1 = std::max(hy0, std::min(H, pixelEdge(frame.header.maxY())));
    }
    const int64_t y0 = std::max<int64_t>(0, pixelEdge(frame.rect.minY()));
    const int64_t y1 = std::min(H, pixelEdge(frame.rect.maxY()));

    const FrameColors colors = frameColors(frameColor, frame.depth);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = buffer.bytes + y * buffer.bytesPerRow;
        // Rows above or below the content are filled across the full frame width, in the header
        // colour where they fall in the header strip. Rows beside the content get just the left
        // and right border pieces.
        if (y < cy0 || y >= cy1) {
            fillRow(row, x0, x1, hy0 <= y && y < hy1 ? colors.header : colors.border);
        } else {
            fillRow(row, x0, std::min(cx0, x1), colors.border);
            fillRow(row, std::max(cx1, x0), x1, colors.border);
        }
    }
}

// Scales the light direction to unit length so that shadePixel's dot product is a true cosine.
// Diffuse is 1 minus ambient, so a surface facing the light head-on reaches exactly the brightness
// value.
Shading Shading::of(const TreemapLighting& lighting) {
    const float lx = lighting.light.x, ly = lighting.light.y, lz = lighting.light.z;
    const float length = std::sqrt(lz * lz + (ly * ly + lx * lx));
    return {lx / length,      ly / length,          lz / length,
            lighting.ambient, 1 - lighting.ambient, lighting.brightness};
}

namespace {

// Pixel words in memory order red, green, blue, fourth byte.
constexpr bool little = std::endian::native == std::endian::little;
// The shifts put red in the lowest-addressed byte on both byte orders, which lets a whole pixel be
// stored with a single 4-byte copy.
constexpr int redShift = little ? 0 : 24, greenShift = little ? 8 : 16, blueShift = little ? 16 : 8;
constexpr uint32_t opaque = little ? 0xFF000000u : 0xFFu;

// The slope of a surface at the centre of pixel column (or row) v.
inline __attribute__((always_inline)) float slope(float v, float linear, float quadratic) {
    // The derivative of quadratic * p * p + linear * p at p = v + 0.5. With linear 1 and quadratic
    // -0.05, column 9 gives 9.5 * -0.1 + 1 = 0.05, almost the top of the ridge.
    return (v + 0.5f) * (quadratic + quadratic) + linear;
}

// One pixel: the same operations in the same order on every path below.
inline __attribute__((always_inline)) uint32_t shadePixel(float nx, float ny, float r, float g, float b,
                                                          const Shading& light) {
    // The surface normal is (-nx, -ny, 1) divided by its length, and the cosine is its dot product
    // with the light. Float addition is not associative, so regrouping these terms can change a
    // truncated colour byte and make the kernels disagree.
    const float towards = -ny * light.lightY;
    const float cosine = (towards - light.lightX * nx + light.lightZ) / std::sqrt(nx * nx + ny * ny + 1.0f);
    const float lit = cosine > 0.0f ? cosine : 0.0f; // NaN counts as 0
    const float shaded = (lit * light.diffuse + light.ambient) * light.brightness;
    // Capping the shared intensity, rather than each channel, keeps the ratio between red, green
    // and blue in bright spots. A flat pixel with lightZ 0.6, ambient 0.2 and brightness 1 gets
    // 0.6 * 0.8 + 0.2 = 0.68, so a red of 1 becomes byte 173.
    const float intensity = shaded < 1.0f ? shaded : 1.0f;
    return static_cast<uint32_t>(colorByte(r * intensity)) << redShift |
           static_cast<uint32_t>(colorByte(g * intensity)) << greenShift |
           static_cast<uint32_t>(colorByte(b * intensity)) << blueShift | opaque;
}

// Pixels of small leaves, gathered so that one vector loop shades many leaves at once.
struct SmallLeaves {
    // Must hold at least 49 pixels: the largest leaf queued here is 7 by 7, and shadeLeaf flushes
    // at most once before adding a leaf.
    static constexpr int capacity = 256;
    float x[capacity], y[capacity], s1x[capacity], s2x[capacity], s1y[capacity], s2y[capacity];
    float r[capacity], g[capacity], b[capacity];
    // Where each queued pixel goes in the buffer. The pointers must stay valid until the flush.
    uint8_t* target[capacity];
    int count = 0;

    // Shades everything queued and empties the queue; an empty queue is fine. Shading and storing
    // are separate loops because the scattered stores would get in the way of vectorising the
    // arithmetic.
    void flush(const Shading& light) {
        uint32_t words[capacity];
        for (int k = 0; k < count; ++k)
            words[k] =
                shadePixel(slope(x[k], s1x[k], s2x[k]), slope(y[k], s1y[k], s2y[k]), r[k], g[k], b[k], light);
        for (int k = 0; k < count; ++k)
            std::memcpy(target[k], &words[k], 4);
        count = 0;
    }
};

inline __attribute__((always_inline)) void shadeLeaf(const Rect& rect, const TreemapLayout::Surface& surface,
                                                     const RGB& color, const Shading& light, bool separators,
                                                     const Buffer& buffer, SmallLeaves& small) {
    int64_t x0 = std::max<int64_t>(0, pixelEdge(rect.minX()));
    int64_t x1 = std::min(buffer.width, pixelEdge(rect.maxX()));
    int64_t y0 = std::max<int64_t>(0, pixelEdge(rect.minY()));
    int64_t y1 = std::min(buffer.height, pixelEdge(rect.maxY()));
    // A leaf thinner than a pixel can round to nothing: edges 3.1 and 3.4 both become 3. Leaves
    // wholly outside the buffer also end here.
    if (x0 >= x1 || y0 >= y1) return;
    if (separators) {
        // Leaves out the last column, and below the last row, so that what was painted earlier
        // shows through as a dividing line. Leaves of 3 pixels or fewer along an axis keep them
        // all, or the line would take up too much of the cell.
        if (x1 - x0 > 3) --x1;
        if (y1 - y0 > 3) --y1;
    }
    const float s1x = surface.x1, s2x = surface.x2, s1y = surface.y1, s2y = surface.y2;
    const float r = color.red, g = color.green, b = color.blue;
    // Coordinates as 32-bit numbers: their conversion to float vectorises.
    const auto first = static_cast<int32_t>(x0), last = static_cast<int32_t>(x1);
    const auto top = static_cast<int32_t>(y0), bottom = static_cast<int32_t>(y1);
    const int64_t bytesPerRow = buffer.bytesPerRow;
    const int32_t width = last - first, height = bottom - top;

    // Picks the loop by shape: 7 by 7 is queued, 7 by 20 runs down its columns, and 8 by 1 runs
    // along its row. All three call shadePixel with the same inputs for a given pixel, so the
    // choice affects speed but not the result.
    if (width < 8 && height < 8) {
        // Too small for a vector of its own: shaded later together with other small leaves.
        if (small.count + width * height > SmallLeaves::capacity) small.flush(light);
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = first; x < last; ++x) {
                const int k = small.count++;
                small.x[k] = static_cast<float>(x);
                small.y[k] = static_cast<float>(y);
                small.s1x[k] = s1x;
                small.s2x[k] = s2x;
                small.s1y[k] = s1y;
                small.s2y[k] = s2y;
                small.r[k] = r;
                small.g[k] = g;
                small.b[k] = b;
                small.target[k] = buffer.bytes + y * bytesPerRow + 4 * static_cast<int64_t>(x);
            }
        }
        return;
    }
    if (width < 8) {
        // Narrow and tall: down the columns, so that the vectors are filled.
        for (int32_t x = first; x < last; ++x) {
            // The x slope depends on the column alone, so it is computed once for the whole
            // column; the row loop further down does the same with the y slope.
            const float nx = slope(static_cast<float>(x), s1x, s2x);
            uint8_t* column = buffer.bytes + 4 * static_cast<int64_t>(x);
            for (int32_t y = top; y < bottom; ++y) {
                const uint32_t word = shadePixel(nx, slope(static_cast<float>(y), s1y, s2y), r, g, b, light);
                std::memcpy(column + y * bytesPerRow, &word, 4);
            }
        }
        return;
    }
    for (int32_t y = top; y < bottom; ++y) {
        const float ny = slope(static_cast<float>(y), s1y, s2y);
        uint8_t* row = buffer.bytes + y * bytesPerRow;
        for (int32_t x = first; x < last; ++x) {
            const uint32_t word = shadePixel(slope(static_cast<float>(x), s1x, s2x), ny, r, g, b, light);
            std::memcpy(row + 4 * static_cast<int64_t>(x), &word, 4);
        }
    }
}

// Leaves begin to end of a leaf list, one pixel at a time where a leaf is big enough.
void shadeLeaves(const int32_t* leaves, const Rect* rects, const TreemapLayout::Surface* surfaces,
                 const RGB* colors, int64_t begin, int64_t end, const Shading& shading, bool separators,
                 const Buffer& buffer) {
    // Local to the call, so each parallel chunk has its own queue and threads never share one.
    SmallLeaves small;
    for (int64_t i = begin; i < end; ++i) {
        // Leaf cells are spread over the cell array; fetch the rects of later ones early.
        if (i + 8 < end) __builtin_prefetch(&rects[leaves[i + 8]]);
        // Rects are looked up by cell id, while surfaces and colours are looked up by position in
        // the leaf list.
        shadeLeaf(rects[leaves[i]], surfaces[i], colors[i], shading, separators, buffer, small);
    }
    // Without this last flush, small leaves still in the queue would never reach the buffer.
    small.flush(shading);
}

} // namespace

void paintLeaf(const Rect& rect, const TreemapLayout::Surface& surface, const RGB& color,
               const Shading& shading, bool separators, const Buffer& buffer) {
    // A leaf list of one entry, whose id 0 points at the single rect passed in.
    const int32_t only = 0;
    shadeLeaves(&only, &rect, &surface, &color, 0, 1, shading, separators, buffer);
}

int64_t leafChunkCount(int64_t leaves, int processors) {
    // At most four chunks per processor, so that uneven chunks balance out, and no more than one
    // per 64 leaves, so that tiny jobs are not split. 1000 leaves on 8 processors give min(32, 15)
    // = 15 chunks. The minimum of 1 matters because callers divide by the result.
    return std::max<int64_t>(1, std::min<int64_t>(4 * static_cast<int64_t>(processors), leaves / 64));
}

int64_t frameChunkCount(int64_t frames) {
    // Between 1 and 16 whatever the number of processors; with no frames, the single chunk has an
    // empty range.
    return std::min<int64_t>(std::max<int64_t>(frames, 1), 16);
}

FrameColors frameColors(const RGB& frameColor, int64_t depth) {
    // Each level below the first darkens by 0.09, down to a floor of 0.5 reached at depth 7. At
    // depth 3 the factor is 0.82, so a channel of 0.6 gives border byte 125 and, with the 0.05
    // lift, header byte 138.
    const float factor = std::max(0.5f, 1.0f - 0.09f * static_cast<float>(depth - 1));
    FrameColors colors{};
    const float channels[3] = {frameColor.red, frameColor.green, frameColor.blue};
    for (int i = 0; i < 3; ++i) {
        colors.border[i] = colorByte(factor * channels[i]);
        colors.header[i] = colorByte(std::min(1.0f, factor * channels[i] + 0.05f));
    }
    return colors;
}

std::vector<RGB> leafColors(const TreemapLayout& layout, const FileTree& tree,
                            const FileTypeStatistics& types, const TreemapColors& colors, int processors) {
    const auto& leaves = layout.leaves();
    const int32_t* cellNodes = layout.cellNode().data();
    const TreemapLayout::CellKind* cellKinds = layout.cellKind().data();
    const NodeKind* kinds = tree.kinds().data();
    const auto kindCount = static_cast<size_t>(tree.nodeCount());
    const uint16_t* typeOfNode = types.typeOfNode.data();
    const size_t typeCount = types.typeOfNode.size();
    const size_t count = leaves.size();
    std::vector<RGB> result(count);
    // Leaves lie all over the cell and node arrays: the cells and nodes of leaves a little
    // further on are fetched early.
    constexpr size_t ahead = 16;
    const auto chunks = static_cast<size_t>(leafChunkCount(static_cast<int64_t>(count), processors));
    parallelFor(static_cast<int64_t>(chunks), processors, [&](int64_t k) {
        // Multiplying before dividing makes each chunk end exactly where the next begins, with no
        // leaf lost or repeated: 200 leaves in 3 chunks split at 66 and 133.
        const size_t end = (static_cast<size_t>(k) + 1) * count / chunks;
        for (size_t i = static_cast<size_t>(k) * count / chunks; i < end; ++i) {
            // Fetching happens in two stages. The cell entry is requested 32 leaves ahead, so that
            // it is likely cached when the code reads it 16 leaves ahead to find which node
            // entries to request.
            if (i + 2 * ahead < end) {
                const auto laterCell = static_cast<size_t>(leaves[i + 2 * ahead]);
                __builtin_prefetch(cellNodes + laterCell);
                __builtin_prefetch(cellKinds + laterCell);
            }
            if (i + ahead < end) {
                const auto later = static_cast<size_t>(cellNodes[leaves[i + ahead]]);
                if (later < kindCount) __builtin_prefetch(kinds + later);
                if (later < typeCount) __builtin_prefetch(typeOfNode + later);
            }
            const auto cell = static_cast<size_t>(leaves[i]);
            const auto node = static_cast<size_t>(cellNodes[cell]);
            RGB color;
            std::optional<int64_t> type;
            // Tested first, so an aggregate cell gets its own colour whatever its node is.
            if (cellKinds[cell] == TreemapLayout::CellKind::aggregate) {
                color = colors.aggregateColor;
            } else if (node < kindCount && kinds[node] == NodeKind::directory) {
                color = colors.directoryColor;
            } else {
                if (node < typeCount && typeOfNode[node] != FileTypeStatistics::noType)
                    type = typeOfNode[node];
                color = colors.color(type);
            }
            // Type is still empty for aggregates, directories and files without a type, so all of
            // these are dimmed too whenever a highlight is set.
            if (colors.highlightedType && type != colors.highlightedType) {
                color.red *= colors.dimFactor;
                color.green *= colors.dimFactor;
                color.blue *= colors.dimFactor;
            }
            result[i] = color;
        }
    });
    return result;
}

bool kernelRuns(Kernel kernel) {
    switch (kernel) {
    case Kernel::plain:
        return true;
    case Kernel::avx2:
        return __builtin_cpu_supports("avx2");
    case Kernel::avx512:
        // All four instruction groups are required; a processor with just some of them is treated
        // as unable to run this kernel.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    }
    return false;
}

Kernel fastestKernel() {
    // The processor is queried on the first call only; initialisation of a local static is
    // thread-safe, so concurrent first calls are fine.
    static const Kernel fastest = kernelRuns(Kernel::avx512) ? Kernel::avx512
                                  : kernelRuns(Kernel::avx2) ? Kernel::avx2
                                                             : Kernel::plain;
    return fastest;
}

const char* kernelName(Kernel kernel) {
    switch (kernel) {
    case Kernel::avx2:
        return "avx2";
    case Kernel::avx512:
        return "avx512";
    case Kernel::plain:
        break;
    }
    return "plain";
}

void paint(const TreemapLayout& layout, const FileTree& tree, const FileTypeStatistics& types,
           const TreemapStyle& style, const Buffer& buffer, int processors) {
    paint(layout, tree, types, style, buffer, processors, fastestKernel());
}

void paint(const TreemapLayout& layout, const FileTree& tree, const FileTypeStatistics& types,
           const TreemapStyle& style, const Buffer& buffer, int processors, Kernel kernel) {
    // An unusable buffer is left untouched, with no error reported.
    if (!buffer.bytes || buffer.width < 1 || buffer.height < 1 || buffer.bytesPerRow < 4 * buffer.width)
        return;
    // Band counts and the large-leaf threshold below multiply or divide by this number, so it has
    // to be at least 1.
    processors = std::max(processors, 1);

    const RGB& background = style.colors.background;
    const uint8_t fill[3] = {colorByte(background.red), colorByte(background.green),
                             colorByte(background.blue)};
    // In bands of rows on every thread: the first touch of fresh image memory is costly.
    const int64_t stride = buffer.bytesPerRow / 4;
    // Never more bands than rows, so no band is empty. A height of 100 on 8 processors gives 32
    // bands of 3 or 4 rows. Each row is filled to its full stride, padding pixels included.
    const int64_t bands = std::min<int64_t>(buffer.height, 4 * static_cast<int64_t>(processors));
    parallelFor(bands, processors, [&](int64_t k) {
        for (int64_t y = k * buffer.height / bands; y < (k + 1) * buffer.height / bands; ++y)
            fillRow(buffer.bytes + y * buffer.bytesPerRow, 0, stride, fill);
    });

    // Frames start once the background is complete and finish before any leaf is shaded; the
    // layering depends on this order.
    const auto& frames = layout.frames();
    const auto frameCount = static_cast<int64_t>(frames.size());
    const int64_t frameChunks = frameChunkCount(frameCount);
    parallelFor(frameChunks, processors, [&](int64_t k) {
        for (int64_t i = k * frameCount / frameChunks; i < (k + 1) * frameCount / frameChunks; ++i)
            paintFrame(frames[static_cast<size_t>(i)], style.colors.frameColor, buffer);
    });

    const std::vector<RGB> colors = leafColors(layout, tree, types, style.colors, processors);

    const Shading shading = Shading::of(style.lighting);
    const auto& leaves = layout.leaves();
    const auto& surfaces = layout.leafSurfaces();
    const auto& rects = layout.cellRect();
    const auto leafCount = static_cast<int64_t>(leaves.size());
    const int64_t leafChunks = leafChunkCount(leafCount, processors);
    // A requested kernel that the processor cannot run falls back to the plain loop instead of
    // executing unsupported instructions.
    if (kernel == Kernel::plain || !kernelRuns(kernel)) {
        parallelFor(leafChunks, processors, [&](int64_t k) {
            shadeLeaves(leaves.data(), rects.data(), surfaces.data(), colors.data(),
                        k * leafCount / leafChunks, (k + 1) * leafCount / leafChunks, shading,
                        style.separators, buffer);
        });
        return;
    }

    const bool wide = kernel == Kernel::avx512;
    // Chunks are counted in leaves, so a leaf much bigger than a chunk's share of the picture
    // is left for a second pass that shares its rows out.
    const int64_t pixels = buffer.width * buffer.height;
    // The last value is a pixel count: an eighth of one processor's share of the picture, but at
    // least 16384. For 1920 by 1080 on 8 processors it is 2073600 / 64 = 32400.
    const LeafPass pass{leaves.data(),   rects.data(),
                        surfaces.data(), colors.data(),
                        &shading,        style.separators,
                        buffer,          std::max<int64_t>(1 << 14, pixels / (8 * processors))};
    // One list per chunk, so chunks can add to theirs without locking. With a single processor
    // there is nobody to share rows with, so no lists are made and the kernel receives a null
    // pointer.
    std::vector<std::vector<LeafBox>> big(processors > 1 ? static_cast<size_t>(leafChunks) : 0);
    parallelFor(leafChunks, processors, [&](int64_t k) {
        std::vector<LeafBox>* deferred = big.empty() ? nullptr : &big[static_cast<size_t>(k)];
        (wide ? shadeLeavesAvx512 : shadeLeavesAvx2)(pass, k * leafCount / leafChunks,
                                                     (k + 1) * leafCount / leafChunks, deferred);
    });
    struct Band {
        // Points into the lists in big, which must not change until the second pass has finished.
        const LeafBox* box;
        int32_t rowBegin, rowEnd;
    };
    std::vector<Band> bandsOfBig;
    for (const auto& boxes : big) {
        for (const LeafBox& box : boxes) {
            const int64_t width = box.x1 - box.x0;
            // Aims at about 8192 pixels per band, with at least one row for very wide leaves. A
            // box 500 wide and 100 high gets 16 rows per band: six full bands and a last one of 4
            // rows. Boxes must not have zero width, as it is the divisor.
            const int32_t rows = static_cast<int32_t>(std::max<int64_t>(1, (1 << 13) / width));
            for (int32_t y = box.y0; y < box.y1; y += rows)
                bandsOfBig.push_back({&box, y, std::min(box.y1, y + rows)});
        }
    }
    // Bands cover separate rows of separate leaves, so they can run in any order.
    parallelFor(static_cast<int64_t>(bandsOfBig.size()), processors, [&](int64_t k) {
        const Band& band = bandsOfBig[static_cast<size_t>(k)];
        (wide ? shadeRowsAvx512 : shadeRowsAvx2)(pass, *band.box, band.rowBegin, band.rowEnd);
    });
}

} // namespace quill::TreemapPixels
