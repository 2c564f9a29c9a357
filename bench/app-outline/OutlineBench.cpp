// Expanding a folder of ENTRIES files in the file outline and sorting it again by name, on the
// main thread's clock: from the request until the rows are laid out and painted. Prints one JSON
// line {"entries", "expandMs", "sortMs"} with the medians of RUNS runs.
#include "App/MainWindow/FileOutlineView.h"
#include "App/Model/AppModel.h"
#include "ScanCore/testing/TestTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace quill;

namespace {

FileTree bigTree(int64_t entries) {
    std::mt19937_64 random(7);
    return testing::buildSyntheticTree(
        "/bench/outline", [&](int64_t tag, int64_t depth, std::vector<testing::SyntheticEntry>& out) {
            if (depth == 0) {
                out.push_back({"big", NodeKind::directory, 0, 1});
                out.push_back({"small", NodeKind::file, 4096, 0});
                return;
            }
            if (tag != 1) return;
            out.reserve(static_cast<size_t>(entries));
            for (int64_t i = 0; i < entries; ++i) {
                testing::SyntheticEntry entry;
                entry.name = "File " + std::to_string(random() % 10'000'000) + (i % 3 == 0 ? ".txt" : ".dat");
                entry.allocated = (random() % 4096) * 512;
                entry.modificationTime = 1'600'000'000 + static_cast<int64_t>(random() % 100'000'000);
                out.push_back(std::move(entry));
            }
        });
}

template <typename Done> void spinUntil(Done done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int64_t entries = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QApplication app(argc, argv);

    AppModel::Services services;
    services.home = "/bench/home";
    AppModel model(std::move(services));
    FileTree tree = bigTree(entries);
    auto types = std::make_shared<const FileTypeStatistics>(tree);
    model.applyScanResults(std::move(tree), std::move(types));
    const NodeId big = *model.tree()->nodeForPath("/bench/outline/big");

    // The pure sorts alone, to tell them from the view's own work.
    if (qEnvironmentVariableIsSet("OUTLINE_BENCH_PARTS")) {
        QElapsedTimer part;
        part.start();
        std::shared_ptr<const OutlineNameKeys> keys;
        sortedOutlineChildren(*model.tree(), big, FileOutlineModel::nameColumn, true, keys);
        std::fprintf(stderr, "name sort with keys %.1f ms\n", part.nsecsElapsed() / 1e6);
        part.restart();
        sortedOutlineChildren(*model.tree(), big, FileOutlineModel::nameColumn, true, keys);
        std::fprintf(stderr, "name sort, keys known %.1f ms\n", part.nsecsElapsed() / 1e6);
        part.restart();
        sortedOutlineChildren(*model.tree(), big, FileOutlineModel::sizeColumn, false, keys);
        std::fprintf(stderr, "size sort %.1f ms\n", part.nsecsElapsed() / 1e6);
    }
    std::vector<double> expandTimes;
    std::vector<double> sortTimes;
    for (int run = 0; run < runs; ++run) {
        FileOutlineView view(&model);
        view.resize(800, 700);
        view.show();
        FileOutlineModel& outline = *view.outlineModel();
        spinUntil([&] { return outline.isFolderLoaded(0); });
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        view.tree()->expand(outline.indexForNode(big));
        spinUntil([&] { return outline.isFolderLoaded(big); });
        view.tree()->viewport()->repaint();
        expandTimes.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        outline.sort(FileOutlineModel::nameColumn, Qt::AscendingOrder);
        spinUntil([&] { return !outline.isSorting(); });
        view.tree()->viewport()->repaint();
        sortTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (outline.rowCount(outline.indexForNode(big)) != entries) {
            std::fprintf(stderr, "the folder shows %d rows\n", outline.rowCount(outline.indexForNode(big)));
            return 1;
        }
        outline.sort(FileOutlineModel::sizeColumn, Qt::DescendingOrder);
        spinUntil([&] { return !outline.isSorting(); });
    }
    std::printf("{\"entries\": %lld, \"expandMs\": %.1f, \"sortMs\": %.1f}\n",
                static_cast<long long>(entries), median(expandTimes), median(sortTimes));
    model.shutdown();
    return 0;
}
