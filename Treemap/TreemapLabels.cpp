/*
 * Plans and paints the text of a treemap: titles and sizes in folder headers, names and sizes on
 * file cells. planLabels walks the layout's frames and leaves and turns them into positioned runs,
 * asking a TextMeasurer for widths, so it needs no painter itself. drawLabels measures with Qt
 * fonts for the target image, then paints the runs in order, putting a blurred shadow under those
 * that ask for one. Text that cannot be cut to fit its space is left out.
 */
#include "Platform/FormatBytes.h"
#include "Treemap/TreemapRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace quill::TreemapRenderer {

namespace {

constexpr std::string_view chainSeparator = " \u203A ";

// The user-interface font, sized in pixels of the device: bold titles, names, smaller sizes.
std::array<QFont, 3> labelFonts(double fontSize, const QPaintDevice& device) {
    // Converts pixels to points for this device: at 96 dots per inch the factor is 0.75, so a 12
    // pixel font is set as 9 points.
    const double pointsPerPixel = 72.0 / device.logicalDpiY();
    QFont base = QGuiApplication::font();
    base.setHintingPreference(QFont::PreferNoHinting);
    // The array is indexed by the numeric value of LabelFont, so the order here must follow that
    // enum.
    std::array<QFont, 3> fonts = {base, base, base};
    fonts[0].setWeight(QFont::Bold);
    fonts[0].setPointSizeF(fontSize * pointsPerPixel);
    fonts[1].setPointSizeF(fontSize * pointsPerPixel);
    fonts[2].setPointSizeF(0.9 * fontSize * pointsPerPixel);
    return fonts;
}

class QtMeasurer final : public TextMeasurer {
  public:
    QtMeasurer(double fontSize, QPaintDevice& device)
        : fonts_(labelFonts(fontSize, device)), metrics_{QFontMetricsF(fonts_[0], &device),
                                                         QFontMetricsF(fonts_[1], &device),
                                                         QFontMetricsF(fonts_[2], &device)} {}

    const QFont& font(LabelFont font) const { return fonts_[static_cast<size_t>(font)]; }

    double width(const std::string& text, LabelFont font) const override {
        return metrics(font).horizontalAdvance(QString::fromStdString(text));
    }
    // Returns an empty string when width is not positive. The result can still be too wide if
    // eight attempts were not enough, which is why truncated measures it again.
    std::string elided(const std::string& text, LabelFont font, Truncation mode,
                       double width) const override {
        Qt::TextElideMode qtMode = mode == Truncation::start    ? Qt::ElideLeft
                                   : mode == Truncation::middle ? Qt::ElideMiddle
                                                                : Qt::ElideRight;
        // Qt's cut is sometimes measured a little wider than asked for; ask again for less.
        const QFontMetricsF& m = metrics(font);
        const QString full = QString::fromStdString(text);
        double room = width;
        QString cut;
        for (int attempt = 0; attempt < 8 && room > 0; ++attempt) {
            cut = m.elidedText(full, qtMode, room);
            const double excess = m.horizontalAdvance(cut) - width;
            if (excess <= 0) break;
            // The excess is taken against the width first asked for, plus half a pixel so that
            // each retry makes progress: for a width of 100, a cut measuring 101.2 lowers the room
            // to 98.3.
            room -= excess + 0.5;
        }
        return cut.toStdString();
    }
    const QFontMetricsF& metrics(LabelFont font) const { return metrics_[static_cast<int>(font)]; }

  private:
    // Must stay declared before metrics_, whose initializers read these fonts: members are
    // initialized in declaration order.
    std::array<QFont, 3> fonts_;
    QFontMetricsF metrics_[3];
};

// Blurs the alpha of a black premultiplied layer with three box passes (close to a Gaussian).
void blurAlpha(QImage& layer, int radius) {
    if (radius < 1) return;
    const int w = layer.width(), h = layer.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    // One box pass over count bytes that lie step bytes apart. The values are copied to line
    // first, since the results overwrite the source while the sliding sum still needs the old
    // ones.
    auto pass = [&](uchar* first, int count, int step) {
        for (int i = 0; i < count; ++i)
            line[static_cast<size_t>(i)] = first[i * step];
        int window = 2 * radius + 1;
        int sum = 0;
        // Positions outside the line count as 0 but the divisor stays the full window, so alpha
        // fades towards the edges. With radius 1, a lone 255 becomes 85, 85, 85 after one pass.
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < count ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < count; ++i) {
            first[i * step] = static_cast<uchar>(sum / window);
            int leaving = i - radius, entering = i + radius + 1;
            if (leaving >= 0) sum -= line[static_cast<size_t>(leaving)];
            if (entering < count) sum += line[static_cast<size_t>(entering)];
        }
    };
    // Alpha is the fourth byte of a premultiplied ARGB32 pixel on little-endian machines,
    // the first on big-endian ones.
    const int alpha = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(layer.scanLine(y) + alpha, w, 4);
        // Columns use the same pass, with the length of a scan line in bytes as the step.
        for (int x = 0; x < w; ++x)
            pass(layer.bits() + 4 * x + alpha, h, static_cast<int>(layer.bytesPerLine()));
    }
    // Black: the colour channels of a premultiplied pixel are 0 whatever its alpha.
}

// Draws the text's shadow into a temporary layer just large enough for it, blurs that and
// composites it at the text's position moved down by offset.
void drawShadow(QPainter& painter, const QFont& font, const QFontMetricsF& metrics, const QString& text,
                QPointF position, double offset, double blur) {
    const int radius = std::max(1, static_cast<int>(std::lround(blur / 2)));
    // Each of the three box passes spreads alpha by radius pixels, so a margin of three radii
    // keeps the blur from being cut off. A blur of 6 gives radius 3 and margin 10.
    const int margin = 3 * radius + 1;
    const QRectF bounds = metrics.boundingRect(text);
    // The layer starts on a whole pixel; the fraction of the text's position is kept when the text
    // is drawn inside the layer.
    const double left = std::floor(position.x() + bounds.left()) - margin;
    const double top = std::floor(position.y() + offset + bounds.top()) - margin;
    const int width = static_cast<int>(std::ceil(bounds.width())) + 2 * margin + 2;
    const int height = static_cast<int>(std::ceil(bounds.height())) + 2 * margin + 2;
    if (width <= 0 || height <= 0) return;
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before blurAlpha changes the layer's pixels directly.
        QPainter shadow(&layer);
        shadow.setRenderHint(QPainter::TextAntialiasing);
        shadow.setFont(font);
        shadow.setPen(QColor::fromRgbF(0, 0, 0, 0.7f));
        shadow.drawText(QPointF(position.x() - left, position.y() + offset - top), text);
    }
    blurAlpha(layer, radius);
    painter.drawImage(QPointF(left, top), layer);
}

} // namespace

std::unique_ptr<TextMeasurer> fontMeasurer(double fontSize, QPaintDevice& device) {
    // Fonts and their metrics need a QGuiApplication. Without one the result is null, and the
    // caller has to check for it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtMeasurer>(fontSize, device);
}

std::string sizeText(uint64_t bytes) {
    return formatBytes(bytes);
}

// Removes control characters from a UTF-8 name and keeps all other bytes, so "a", tab, "b" becomes
// "ab".
std::string drawableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < name.size()) {
            // Only the pair is dropped. A byte from 80 to 9F after another lead byte is part of an
            // ordinary character and has to stay.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

// Returns the text itself if it fits, otherwise a cut version that has been measured to fit, or
// nothing. The negated comparison also turns away a NaN width.
std::optional<std::string> truncated(const TextMeasurer& measurer, const std::string& text, LabelFont font,
                                     Truncation mode, double width) {
    if (!(width > 0)) return std::nullopt;
    if (measurer.width(text, font) <= width) return text;
    std::string cut = measurer.elided(text, font, mode, width);
    if (cut.empty() || measurer.width(cut, font) > width) return std::nullopt;
    return cut;
}

std::vector<LabelRun> planLabels(const TreemapLayout& layout, const FileTree& tree, double fontSize,
                                 double minimumFileLabelWidth, const TextMeasurer& measurer) {
    const double fs = fontSize;
    std::vector<LabelRun> runs;

    for (const auto& frame : layout.frames()) {
        const Rect& header = frame.header;
        if (header.isNull()) continue;
        // Half a font size is kept free at each end of the header.
        const double avail = header.width - fs;
        if (!(avail > 2 * fs)) continue;
        const std::string size = sizeText(tree.allocatedSize(frame.node));
        const double sizeWidth = measurer.width(size, LabelFont::size);
        // The size is shown only if more than four font sizes remain for the title. With a font
        // size of 12, a header 200 wide and a size 40 wide, 88 is below 188, so the title gets 188
        // - 40 - 6 = 142.
        const bool showsSize = 4 * fs + sizeWidth < avail;
        const double titleWidth = showsSize ? avail - sizeWidth - 0.5 * fs : avail;
        // A chain is cut at its end, so names past the first prefix too wide for the title
        // cannot show; leaving them out keeps chains thousands of folders deep cheap.
        std::string title;
        size_t measureAt = 64;
        for (size_t i = 0; i < frame.titleNodes.size(); ++i) {
            if (i > 0) title += chainSeparator;
            title += drawableName(tree.name(frame.titleNodes[i]));
            if (title.size() >= measureAt && i + 1 < frame.titleNodes.size()) {
                if (measurer.width(title, LabelFont::title) > titleWidth) break;
                // Doubling the length between measurements keeps the total text measured
                // proportional to the title's length. A title left early is already too wide, so
                // truncated is sure to shorten it.
                measureAt = 2 * title.size();
            }
        }
        const Truncation mode = frame.titleNodes.size() < 2 ? Truncation::middle : Truncation::end;
        auto shown = truncated(measurer, title, LabelFont::title, mode, titleWidth);
        // A header whose title does not fit gets no size either.
        if (!shown) continue;
        const double baseline = header.midY() + 0.35 * fs;
        runs.push_back(
            {std::move(*shown), LabelFont::title, 0.92f, 1, false, header.minX() + 0.5 * fs, baseline});
        if (showsSize)
            runs.push_back(
                {size, LabelFont::size, 0.7f, 1, false, header.maxX() - 0.5 * fs - sizeWidth, baseline});
    }

    const auto& kinds = layout.cellKind();
    const auto& nodes = layout.cellNode();
    const auto& rects = layout.cellRect();
    for (int32_t leaf : layout.leaves()) {
        const auto cell = static_cast<size_t>(leaf);
        // An aggregate cell carries the id of its parent folder, so labelling it would show the
        // folder's name on a group of small items.
        if (kinds[cell] != TreemapLayout::CellKind::item) continue;
        const NodeId node = nodes[cell];
        // A folder is a leaf too when it is too small to open or has no children with a size.
        if (tree.kind(node) == NodeKind::directory) continue;
        const Rect& rect = rects[cell];
        if (!(rect.width >= minimumFileLabelWidth && rect.height >= 2.2 * fs)) continue;
        auto name = truncated(measurer, drawableName(tree.name(node)), LabelFont::name, Truncation::middle,
                              rect.width - fs);
        if (!name) continue;
        const bool tall = rect.height >= 4 * fs;
        // Two lines straddle the middle of a tall cell, one line is centred on it. With font size
        // 10 and the middle at 50, the name's baseline is 48.5 and the size's is 60; a lone name
        // sits at 53.5.
        const double baseline = tall ? rect.midY() - 0.15 * fs : rect.midY() + 0.35 * fs;
        // Measured before the string is moved into its run.
        const double nameWidth = measurer.width(*name, LabelFont::name);
        runs.push_back(
            {std::move(*name), LabelFont::name, 1, 0.95f, true, rect.midX() - 0.5 * nameWidth, baseline});
        if (tall) {
            std::string size = sizeText(tree.allocatedSize(node));
            const double sizeWidth = measurer.width(size, LabelFont::size);
            runs.push_back({std::move(size), LabelFont::size, 1, 0.95f, true, rect.midX() - 0.5 * sizeWidth,
                            baseline + 1.15 * fs});
        }
    }
    return runs;
}

void drawLabels(const TreemapLayout& layout, const FileTree& tree, QImage& image, double fontSize,
                double minimumFileLabelWidth) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (!(fontSize > 0) || image.isNull()) return;

    // Measuring against the image that is painted on keeps the planned widths in line with the
    // drawn text.
    const QtMeasurer measurer(fontSize, image);
    const std::vector<LabelRun> runs = planLabels(layout, tree, fontSize, minimumFileLabelWidth, measurer);
    if (runs.empty()) return;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const LabelRun& run : runs) {
        const QString text = QString::fromStdString(run.text);
        const QPointF position(run.x, run.baseline);
        // The shadow goes first so that the text lies on top of it; its offset and blur scale with
        // the font size.
        if (run.shadow)
            drawShadow(painter, measurer.font(run.font), measurer.metrics(run.font), text, position,
                       0.08 * fontSize, 0.25 * fontSize);
        painter.setFont(measurer.font(run.font));
        painter.setPen(QColor::fromRgbF(run.gray, run.gray, run.gray, run.alpha));
        painter.drawText(position, text);
    }
}

} // namespace quill::TreemapRenderer
