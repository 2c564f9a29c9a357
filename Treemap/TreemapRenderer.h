#pragma once

#include "ScanCore/FileTypeStatistics.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapPixels.h"
#include "Treemap/TreemapStyle.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::TreemapRenderer {

// The picture of a layout at its pixel size (fractions dropped): an sRGB RGBX8888 image.
// None when it would be smaller than 1 x 1 pixel or its memory cannot be had. Labels need a
// QGuiApplication; without one they are left out.
std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style);
// The same with the parallel passes on `processors` threads.
std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style, int processors);
// The same with a given shading kernel, which must run on this processor.
std::optional<QImage> render(const TreemapLayout& layout, const FileTree& tree,
                             const FileTypeStatistics& types, const TreemapStyle& style, int processors,
                             TreemapPixels::Kernel kernel);

// The size text of labels.
std::string sizeText(uint64_t bytes);

enum class LabelFont : uint8_t { title, name, size };
enum class Truncation : uint8_t { start, middle, end };

// Typographic widths and truncation of the label fonts, in pixels.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual double width(const std::string& text, LabelFont font) const = 0;
    // The text cut to at most `width` with "…" standing for what is left out.
    virtual std::string elided(const std::string& text, LabelFont font, Truncation mode,
                               double width) const = 0;
};

// The label fonts (the user-interface font, sized in pixels of the device); none without a
// QGuiApplication.
std::unique_ptr<TextMeasurer> fontMeasurer(double fontSize, QPaintDevice& device);

// None when the width is not above 0 or the text cannot be cut that short; the text itself
// when it fits.
std::optional<std::string> truncated(const TextMeasurer& measurer, const std::string& text, LabelFont font,
                                     Truncation mode, double width);

// One text to draw: its start x and baseline y in layout pixels.
struct LabelRun {
    std::string text;
    LabelFont font = LabelFont::name;
    float gray = 1;
    float alpha = 1;
    bool shadow = false;
    double x = 0;
    double baseline = 0;
    friend bool operator==(const LabelRun&, const LabelRun&) = default;
};

// Header titles and sizes first, then file names and sizes, in drawing order.
std::vector<LabelRun> planLabels(const TreemapLayout& layout, const FileTree& tree, double fontSize,
                                 double minimumFileLabelWidth, const TextMeasurer& measurer);

// Draws the labels of a layout into its image with the user-interface fonts.
void drawLabels(const TreemapLayout& layout, const FileTree& tree, QImage& image, double fontSize,
                double minimumFileLabelWidth);

// A name as labels show it: control characters left out.
std::string drawableName(std::string_view name);

} // namespace quill::TreemapRenderer
