// Main-thread time of the model's work on a synthetic home of 5,000,000 nodes: applying the scan
// result, adding 10,000 items to the Clean Up list, and applying a removal of 1,000 of them.
// Prints one JSON line: {"nodes", "applyMs", "removalMs", "addItemsMs"} (medians of the runs).

#include "App/Model/AppModel.h"
#include "App/Model/Settings.h"
#include "bench/knowledge/SyntheticTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quill;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void waitFor(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Files spread over the whole tree, none inside another.
std::vector<NodeId> spreadFiles(const FileTree& tree, size_t count) {
    std::vector<NodeId> files;
    NodeId step = std::max<NodeId>(1, tree.nodeCount() / static_cast<NodeId>(count * 2));
    for (NodeId node = 1; node < tree.nodeCount() && files.size() < count; node += step)
        if (tree.kind(node) == NodeKind::file) files.push_back(node);
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int64_t nodes = argc > 1 ? std::atoll(argv[1]) : 5'000'000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir settings;
    useSettingsFile(settings.path() + "/bench.settings");

    const std::string home = "/home/bench";
    FileTree tree = bench::makeSyntheticHome(home, nodes);
    auto fileTypes = std::make_shared<const FileTypeStatistics>(tree);
    auto guard = std::make_shared<const CleanupGuard>(home, CleanupGuard::Places{{home}, {"/"}, {}, {}});
    std::vector<NodeId> items = spreadFiles(tree, 10'000);

    AppModel::Services services;
    services.home = home;
    services.makeGuard = [guard](const std::string&) { return *guard; };
    AppModel model(services);

    std::vector<double> apply, add, removal;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        model.applyScanResults(tree, fileTypes, guard);
        apply.push_back(timer.nsecsElapsed() / 1e6);
        model.evaluateKnowledge(tree, model.scanToken());
        waitFor([&] { return model.knowledge() != nullptr; });

        timer.restart();
        model.addToBasket(items);
        add.push_back(timer.nsecsElapsed() / 1e6);

        std::vector<CleanupResult> results;
        for (size_t i = 0; i < 1'000 && i < model.basket().size(); ++i)
            results.push_back({model.basket()[i], CleanupOutcome::deleted()});
        timer.restart();
        model.applyRemovalResults(results, model.scanID());
        removal.push_back(timer.nsecsElapsed() / 1e6);
        waitFor([&] { return model.knowledge() != nullptr; });
    }
    std::printf("{\"nodes\": %lld, \"applyMs\": %.2f, \"removalMs\": %.2f, \"addItemsMs\": %.2f}\n",
                static_cast<long long>(tree.nodeCount()), median(apply), median(removal), median(add));
    return 0;
}
