#pragma once

#include "Treemap/TreemapPixels.h"

#include <cstdint>
#include <vector>

namespace quill::TreemapPixels {

// The pixels of one leaf after rounding, clipping and separators: columns x0 <= x < x1, rows
// y0 <= y < y1, none empty.
struct LeafBox {
    int32_t x0, x1, y0, y1;
    int64_t leaf; // index in the leaf list
};

// A leaf list's pixels, shaded by one instruction set. Leaves of more than `bigArea` pixels
// are not shaded but added to `big` (when it is given), for shadeRows to share out by rows.
struct LeafPass {
    const int32_t* leaves;
    const Rect* rects;
    const TreemapLayout::Surface* surfaces;
    const RGB* colors;
    const Shading* shading;
    bool separators;
    Buffer buffer;
    int64_t bigArea;
};

#define QUILL_SHADING_KERNEL(name)                                                                           \
    void shadeLeaves##name(const LeafPass& pass, int64_t begin, int64_t end, std::vector<LeafBox>* big);     \
    void shadeRows##name(const LeafPass& pass, const LeafBox& box, int32_t rowBegin, int32_t rowEnd);
QUILL_SHADING_KERNEL(Avx512)
QUILL_SHADING_KERNEL(Avx2)
#undef QUILL_SHADING_KERNEL

} // namespace quill::TreemapPixels
