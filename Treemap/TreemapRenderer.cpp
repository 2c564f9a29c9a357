/*
 * Turns a layout into an image by painting the cells straight into the image's memory and then
 * drawing any labels on top. The shorter overloads fill in the processor count and the kernel and
 * end in the last one. No image comes back if the size is unusable or the allocation fails.
 */
#include "Treemap/TreemapRenderer.h"

#include "Platform/Processors.h"
#include "Treemap/TreemapPixels.h"

#include <QColorSpace>
#include <limits>

namespace quill::TreemapRenderer {

std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style) {
    return render(layout, tree, types, style, activeProcessorCount());
}

std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style, int processors) {
    return render(layout, tree, types, style, processors, TreemapPixels::fastestKernel());
}

std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style, int processors,
                             TreemapPixels::Kernel kernel) {
    const double width = layout.size().width, height = layout.size().height;
    constexpr double largest = std::numeric_limits<int>::max();
    // The negated comparisons also refuse NaN, which `width < 1` would let through. The upper
    // bound keeps the casts to int below defined; 300.7 becomes 300 and 0.9 gives no image.
    if (!(width >= 1) || !(height >= 1) || width >= largest || height >= largest) return std::nullopt;
    const int W = static_cast<int>(width), H = static_cast<int>(height);

    QImage image(W, H, QImage::Format_RGBX8888);
    if (image.isNull()) return std::nullopt;
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    TreemapPixels::paint(layout, tree, types, style, {image.bits(), W, H, image.bytesPerLine()}, processors,
                         kernel);
    if (style.labels)
        drawLabels(layout, tree, image, style.labels->fontSize, style.labels->minimumFileLabelWidth);
    return image;
}

} // namespace quill::TreemapRenderer
