#pragma once

#include "App/Model/AppModel.h"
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
};

// A model whose home is a temporary folder and whose guard knows no other places of the
// machine, so the tests see the same protections everywhere.
inline AppModel::Services testServices(const std::string& home,
                                       std::shared_ptr<RecordingDesktop> desktop = {}) {
    AppModel::Services services;
    services.desktop = desktop ? desktop : std::make_shared<RecordingDesktop>();
    services.home = home;
    services.makeGuard = [](const std::string& h) {
        return CleanupGuard(h, CleanupGuard::Places{{h}, {}, {}});
    };
    return services;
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

} // namespace quill::testing
