#pragma once

#include "App/Model/AppModel.h"
#include "App/Model/Settings.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TempFolder.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace quill::testing {

// Records the desktop hand-offs instead of making them.
class RecordingDesktop : public Desktop {
  public:
    struct Call {
        std::string what;
        QByteArray path;
        QString text;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    void showItems(const QByteArray& path) override { calls.push_back({"showItems", path, {}}); }
    void showFolder(const QByteArray& path) override { calls.push_back({"showFolder", path, {}}); }
    void openAddress(const QString& address) override { calls.push_back({"openAddress", {}, address}); }
    void copyText(const QString& text) override { calls.push_back({"copyText", {}, text}); }
    void copyPath(const QByteArray& path) override { calls.push_back({"copyPath", path, {}}); }
};

// A model whose home is a temporary folder and whose guard knows no other places of the
// machine, so the tests see the same protections everywhere.
inline AppModel::Services testServices(const std::string& home,
                                       std::shared_ptr<RecordingDesktop> desktop = {}) {
    AppModel::Services services;
    services.desktop = desktop ? desktop : std::make_shared<RecordingDesktop>();
    services.home = home;
    services.makeGuard = [](const std::string& h) {
        return CleanupGuard(h, CleanupGuard::Places{{h}, {}, {}, {}});
    };
    return services;
}

// Fresh settings that list every recommendation, and a home with an npm cache (a recommended
// folder of 60 kB) in it.
inline void writeHomeWithNpmCache(const TempDir& home) {
    resetSettings();
    appSettings().setValue("minimumRecommendationSize", qlonglong(0));
    home.write(".npm/_cacache/index", std::string(20'000, 'n'));
    home.write(".npm/_cacache/content/blob", std::string(40'000, 'b'));
}

// Waits until a scan that was asked for has its scanner or has failed: the folder is resolved
// and tested off the main thread.
inline bool waitForFolderAnswer(const AppModel& model) {
    return waitUntil(
        [&] { return !model.phase().is(AppModel::Phase::Kind::scanning) || model.phase().scanner; });
}

// Thousands of folders: a scan of them lasts long enough that a Stop called right after the
// start lands while it runs (a cancelled scan returns its partial tree marked as cancelled).
inline void writeWideTree(const TempDir& dir, int folders = 4000) {
    for (int i = 0; i < folders; ++i)
        dir.write("wide/" + std::to_string(i % 40) + "/" + std::to_string(i) + "/f", "x");
}

// Starts a scan and waits until its result and its report are stored.
inline bool scanAndAnalyse(AppModel& model, const std::string& path) {
    model.startScan(path);
    return waitUntil([&] { return model.phase().is(AppModel::Phase::Kind::ready) && model.knowledge(); });
}

inline NodeId nodeAt(const AppModel& model, const std::string& path) {
    auto node = model.tree()->nodeForPath(path);
    return node ? *node : -1;
}

// A model showing a tree (built in memory) as an applied scan, with the hand-offs recorded.
struct AppliedScan {
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<AppModel> model;

    explicit AppliedScan(FileTree tree) {
        model = std::make_unique<AppModel>(testServices(testHome().toStdString(), desktop));
        apply(std::move(tree));
    }
    void apply(FileTree tree) {
        auto types = std::make_shared<const FileTypeStatistics>(tree);
        model->applyScanResults(std::move(tree), std::move(types));
    }
    const FileTree& tree() const { return *model->tree(); }
    // The node at a path relative to the root ("" for the root).
    NodeId at(const std::string& relative) const {
        const std::string& root = tree().rootPath();
        return nodeAt(*model, relative.empty() ? root : root + "/" + relative);
    }
    // Takes nodes out of the tree as a finished Clean Up would.
    void remove(const std::vector<std::string>& relatives) {
        std::vector<CleanupResult> results;
        for (const std::string& relative : relatives) {
            CleanupItem item;
            item.node = at(relative);
            item.path = tree().bytePath(item.node);
            results.push_back({item, CleanupOutcome::trashed()});
        }
        model->applyRemovalResults(results, model->scanID());
    }
};

} // namespace quill::testing
