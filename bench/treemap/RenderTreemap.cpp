// render-treemap PATH OUT.png [--style classic|framed] [--scale S] [--size WxH] [--highlight EXT]
// Scans PATH and writes its treemap, labels included, as a PNG.

#include "ScanCore/DiskScanner.h"
#include "ScanCore/FileTypeStatistics.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapRenderer.h"

#include <QGuiApplication>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace quill;

namespace {

int usage() {
    std::fprintf(stderr, "usage: render-treemap PATH OUT.png [--style classic|framed] [--scale S] "
                         "[--size WxH] [--highlight EXT]\n");
    return 2;
}

// Reads "1280x800" in two steps: strtod stops at the x, and the second number has to reach the end
// of the text. Written as "at least 1", the range checks also reject NaN. The outputs may be
// changed even when it returns false.
bool parseSize(const char* text, double& width, double& height) {
    char* end = nullptr;
    width = std::strtod(text, &end);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    height = std::strtod(rest, &end);
    return end != rest && *end == '\0' && width >= 1 && height >= 1 && width <= 16384 && height <= 16384;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string path = argv[1];
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool framed = false;
    double scale = 1;
    double width = 1280, height = 800;
    std::optional<std::string> highlight;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so one standing last without it is an error.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (option == "--style" && std::strcmp(value, "classic") == 0) {
            framed = false;
        } else if (option == "--style" && std::strcmp(value, "framed") == 0) {
            framed = true;
        } else if (option == "--scale") {
            char* end = nullptr;
            scale = std::strtod(value, &end);
            // The negated comparison rejects NaN as well as zero and negative scales. An empty
            // value parses as 0 and fails here too.
            if (*end != '\0' || !(scale > 0) || scale > 16) return usage();
        } else if (option == "--size") {
            if (!parseSize(value, width, height)) return usage();
        } else if (option == "--highlight") {
            // The comparison with the scanned types is exact, so ".PNG" is first turned into
            // "png".
            std::string extension = value;
            if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
            for (char& c : extension)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            highlight = extension;
        } else {
            return usage();
        }
    }

    // Has to precede QGuiApplication, which picks its platform plugin when constructed. Offscreen
    // needs no display, and the final 0 keeps a value the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    FileTree tree;
    try {
        DiskScanner scanner(path);
        tree = scanner.scan();
    } catch (const ScanError& error) {
        std::fprintf(stderr, "render-treemap: cannot scan %s: %s\n", path.c_str(), error.what());
        return 1;
    }
    const FileTypeStatistics types(tree);

    // The scale reaches only the framed look; classic ignores it. The layout parameters below are
    // chosen by the same flag and scale, and the two have to stay in step.
    TreemapStyle style = framed ? TreemapStyle::framed(scale) : TreemapStyle::classic();
    if (highlight) {
        // The highlight is stored as an index into types.types, so it is valid only with the
        // statistics built from this tree. An extension that is not found only prints a warning,
        // and the picture is still drawn.
        for (size_t i = 0; i < types.types.size(); ++i)
            if (types.types[i].fileExtension == *highlight)
                style.colors.highlightedType = static_cast<int64_t>(i);
        if (!style.colors.highlightedType)
            std::fprintf(stderr, "render-treemap: no files of type %s\n", highlight->c_str());
    }
    const auto parameters = framed ? TreemapLayout::Parameters::framed(scale) : TreemapLayout::Parameters();
    const TreemapLayout layout(tree, 0, parameters, {width, height});
    auto image = TreemapRenderer::render(layout, tree, types, style);
    if (!image) {
        std::fprintf(stderr, "render-treemap: nothing to draw\n");
        return 1;
    }
    // Naming the format makes the file a PNG whatever suffix the output path has.
    if (!image->save(output, "PNG")) {
        std::fprintf(stderr, "render-treemap: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %lld cells, %zu leaves, %zu frames, %dx%d\n", argv[2],
                static_cast<long long>(layout.cellCount()), layout.leaves().size(), layout.frames().size(),
                image->width(), image->height());
    return 0;
}
