// Lays out and renders synthetic trees of about a million nodes in both looks, on one
// thread and on every processor, and prints one JSON line per case with median times.

#include "Platform/Processors.h"
#include "ScanCore/FileTypeStatistics.h"
#include "Treemap/TreemapLayout.h"
#include "Treemap/TreemapRenderer.h"
#include "Treemap/testing/SyntheticTree.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace quill;

namespace {

// Returns the middle of the sorted times, which a single slow run hardly moves: index 4 of 9 runs,
// or the upper of the two middle ones for an even count. runs must be at least 1, as an empty list
// has no middle.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct NamedTree {
    const char* name;
    FileTree tree;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // --runs N (default 9), --only TREE, --threads N,M,... (default 1 and every processor),
    // --kernel plain|avx2|avx512 (default the fastest this processor runs)
    int runs = 9;
    TreemapPixels::Kernel kernel = TreemapPixels::fastestKernel();
    std::string only;
    std::vector<int> threadCounts;
    // Options are read in pairs of name and value; an unknown pair or a lone last argument is
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            // atoi gives 0 for text that is not a number, and the lower bound of 1 keeps medianMs
            // from getting an empty list.
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        } else if (std::strcmp(argv[i], "--kernel") == 0) {
            bool known = false;
            for (auto k :
                 {TreemapPixels::Kernel::plain, TreemapPixels::Kernel::avx2, TreemapPixels::Kernel::avx512})
                if (std::strcmp(argv[i + 1], TreemapPixels::kernelName(k)) == 0) kernel = k, known = true;
            // An unknown name leaves kernel at its default, which does run, so known is needed to
            // tell the two apart.
            if (!known || !TreemapPixels::kernelRuns(kernel)) {
                std::fprintf(stderr, "kernel %s does not run here\n", argv[i + 1]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            // Takes numbers up to the first text that is not one: "1,0,8,x" gives 1, 1 and 8,
            // because counts below 1 are raised to 1. The break matters, since p would not move
            // past such text.
            for (const char* p = argv[i + 1]; *p;) {
                char* end = nullptr;
                long n = std::strtol(p, &end, 10);
                if (end == p) break;
                threadCounts.push_back(static_cast<int>(std::max(1L, n)));
                p = *end == ',' ? end + 1 : end;
            }
        }
    }

    constexpr int64_t nodes = 1'000'000;
    std::vector<NamedTree> trees;
    // Trees that are not wanted are never built, which saves their time and memory. A name that
    // matches none leaves the list empty, and nothing is printed.
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    if (wanted("bushy")) trees.push_back({"bushy", testing::bushyTree(nodes)});
    if (wanted("flat")) trees.push_back({"flat", testing::flatTree(1000, 1000)});
    if (wanted("chain")) trees.push_back({"chain", testing::folderChain(nodes - 2, 1 << 20)});
    if (wanted("hugeLeaf")) trees.push_back({"hugeLeaf", testing::hugeLeafTree(nodes - 2)});

    const Size size{2560, 1600};
    const int processors = activeProcessorCount();
    if (threadCounts.empty()) {
        threadCounts.push_back(1);
        // With a single processor this would only measure the same case twice.
        if (processors > 1) threadCounts.push_back(processors);
    }

    // Keeps the layout parameters and the style of one look together, so that a layout is not
    // rendered in the other look's style.
    struct Look {
        const char* name;
        TreemapLayout::Parameters parameters;
        TreemapStyle style;
    };
    const Look looks[] = {{"classic", TreemapLayout::Parameters(), TreemapStyle::classic()},
                          {"framed", TreemapLayout::Parameters::framed(2), TreemapStyle::framed(2)}};

    for (const NamedTree& named : trees) {
        const FileTypeStatistics types(named.tree);
        for (const Look& look : looks) {
            TreemapLayout layout;
            // Timed once per look, since the layout takes no thread count; the same layoutMs is
            // repeated on the line of each count. The layout left by the last run is the one
            // rendered below.
            const double layoutMs =
                medianMs(runs, [&] { layout = TreemapLayout(named.tree, 0, look.parameters, size); });
            for (int threads : threadCounts) {
                // The image is destroyed inside the timed function, so freeing it is part of the
                // measured time.
                const double renderMs = medianMs(runs, [&] {
                    auto image =
                        TreemapRenderer::render(layout, named.tree, types, look.style, threads, kernel);
                    // Without an image the time would mean nothing, so the benchmark stops instead
                    // of reporting it.
                    if (!image) std::abort();
                });
                // The factor 1e6 turns milliseconds into nanoseconds: at 2560 x 1600, or 4096000
                // pixels, a render of 4.096 ms is 1 ns per pixel.
                std::printf(
                    "{\"tree\": \"%s\", \"style\": \"%s\", \"threads\": %d, \"cells\": %lld, "
                    "\"layoutMs\": %.2f, \"renderMs\": %.2f, \"nsPerPixel\": %.3f, \"kernel\": \"%s\"}\n",
                    named.name, look.name, threads, static_cast<long long>(layout.cellCount()), layoutMs,
                    renderMs, renderMs * 1e6 / (size.width * size.height), TreemapPixels::kernelName(kernel));
                // Shows each result as soon as its case ends, even through a pipe, and keeps it if
                // a later case aborts.
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
