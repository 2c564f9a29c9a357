#pragma once

#include "App/Model/AppModel.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TempFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/time.h>
#include <vector>

namespace quill::testing {

// Sets the modification time of a file or folder a year back, so project detectors call it unused.
inline void makeOld(const std::string& path) {
    timeval times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 400 * 86400;
    times[0].tv_usec = times[1].tv_usec = 0;
    ::lutimes(path.c_str(), times);
}

// A home with tool caches and two untouched JavaScript projects:
//   ~/.npm/_cacache          npm cache (a cache recommendation with a command)
//   ~/.cache/pip             pip cache (a cache recommendation)
//   ~/work/app1, app2        node_modules in projects untouched for a year (one recommendation, two items)
//   ~/work/native/build      a CMake build folder of an untouched project
class FixtureHome {
  public:
    FixtureHome() {
        home.write(".npm/_cacache/index-v5/aa", std::string(20'000, 'n'));
        home.write(".npm/_cacache/content-v2/blob", std::string(40'000, 'b'));
        home.write(".cache/pip/http/wheel", std::string(30'000, 'p'));
        for (const char* app : {"work/app1", "work/app2"}) {
            const std::string base = home / app;
            writeFile(base + "/package.json", "{}");
            writeFile(base + "/node_modules/left-pad/index.js",
                      std::string(app[8] == '1' ? 50'000 : 70'000, 'j'));
            for (const char* part : {"/node_modules/left-pad/index.js", "/node_modules/left-pad",
                                     "/node_modules", "/package.json", ""})
                makeOld(base + part);
        }
        const std::string native = home / "work/native";
        writeFile(native + "/CMakeLists.txt", "project(x)");
        writeFile(native + "/build/CMakeCache.txt", "cache");
        writeFile(native + "/build/main.o", std::string(80'000, 'o'));
        for (const char* part : {"/build/main.o", "/build/CMakeCache.txt", "/build", "/CMakeLists.txt", ""})
            makeOld(native + part);
    }

    std::string path(const std::string& relative) const { return home / relative; }

    TempDir home;
};

// A model of the fixture home; `refused` lists paths the guard refuses (as user folders).
inline std::unique_ptr<AppModel> makeModel(const FixtureHome& fixture, std::vector<std::string> refused = {},
                                           std::shared_ptr<RecordingDesktop> desktop = {}) {
    AppModel::Services services = testServices(fixture.home.path(), std::move(desktop));
    services.makeGuard = [refused](const std::string& h) {
        return CleanupGuard(h, CleanupGuard::Places{{h}, {}, refused, {}});
    };
    return std::make_unique<AppModel>(std::move(services));
}

// Settings for a test: empty, every size recommended.
inline void freshSettings() {
    resetSettings();
    appSettings().setValue("minimumRecommendationSize", qlonglong(0));
}

inline const Recommendation* recommendationWithRule(const KnowledgeReport& report,
                                                    const std::string& ruleID) {
    for (const Recommendation& r : report.recommendations())
        for (const Finding& item : r.items)
            if (item.rule.id == ruleID) return &r;
    return nullptr;
}

} // namespace quill::testing
