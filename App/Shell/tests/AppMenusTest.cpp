#include "App/Shell/AppMenus.h"

#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"

#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace quill {
namespace {

using namespace quill::testing;

const std::vector<QString> allActions = {
    "scanFolder",    "rescan",          "backToStart",    "toggleCleanup",
    "cleanUp",       "showCleanupLog",  "quit",           "preferences",
    "showFileTypes", "showInspector",   "classicTreemap", "hiddenRecommendations",
    "zoomIn",        "zoomOut",         "zoomToTop",      "showInFileManager",
    "preview",       "copyPath",        "website",        "privacy",
    "donate",        "checkForUpdates", "about"};

// A scanned folder: a/b/f.txt and g.txt.
class Menus : public ::testing::Test {
  public:
    void SetUp() override {
        resetSettings();
        folder.write("a/b/f.txt", std::string(5000, 'f'));
        folder.write("g.txt", std::string(3000, 'g'));
    }
    NodeId node(AppModel& model, const char* relative) { return nodeAt(model, folder / relative); }
    TempDir folder;
};

TEST_F(Menus, EnablingFollowsThePhaseTheResultAndTheSelection) {
    struct Case {
        const char* name;
        bool scan;
        std::function<void(Menus&, AppModel&)> setUp;
        std::set<QString> disabled;
        QString cleanupTitle;
        bool canCheckForUpdates = false;
    };
    const std::set<QString> selectionItems = {"showInFileManager", "preview", "copyPath"};
    const Case cases[] = {
        {"before the first scan",
         false,
         {},
         {"rescan", "toggleCleanup", "cleanUp", "showInspector", "zoomIn", "zoomOut", "zoomToTop",
          "showInFileManager", "preview", "copyPath", "checkForUpdates"},
         "Add to Clean Up"},
        {"a result, nothing selected",
         true,
         {},
         {"toggleCleanup", "zoomIn", "zoomOut", "zoomToTop", "showInFileManager", "preview", "copyPath",
          "checkForUpdates"},
         "Add to Clean Up"},
        {"a file deep inside selected",
         true,
         [](Menus& t, AppModel& m) { m.select(t.node(m, "a/b/f.txt")); },
         {"zoomOut", "zoomToTop", "checkForUpdates"},
         "Add to Clean Up"},
        {"a selection inside a Clean Up item",
         true,
         [](Menus& t, AppModel& m) {
             m.addToBasket({t.node(m, "a")});
             m.select(t.node(m, "a/b/f.txt"));
         },
         {"toggleCleanup", "zoomOut", "zoomToTop", "checkForUpdates"},
         "Add to Clean Up"},
        {"the selection is a Clean Up item",
         true,
         [](Menus& t, AppModel& m) {
             m.addToBasket({t.node(m, "a")});
             m.select(t.node(m, "a"));
         },
         {"zoomOut", "zoomToTop", "checkForUpdates"},
         "Remove from Clean Up"},
        {"the scanned folder itself selected (refused)",
         true,
         [](Menus&, AppModel& m) { m.select(0); },
         {"toggleCleanup", "zoomIn", "zoomOut", "zoomToTop", "checkForUpdates"},
         "Add to Clean Up"},
        {"zoomed in, selection below",
         true,
         [](Menus& t, AppModel& m) {
             m.select(t.node(m, "a/b/f.txt"));
             m.zoomTo(t.node(m, "a"));
         },
         {"checkForUpdates"},
         "Add to Clean Up"},
        {"zoomed in, a file selected directly below",
         true,
         [](Menus& t, AppModel& m) {
             m.zoomTo(t.node(m, "a/b"));
             m.select(t.node(m, "a/b/f.txt"));
         },
         {"zoomIn", "checkForUpdates"},
         "Add to Clean Up"},
        {"back to start after a result",
         true,
         [](Menus&, AppModel& m) { m.goToStart(); },
         {"toggleCleanup", "cleanUp", "showInspector", "zoomIn", "zoomOut", "zoomToTop", "showInFileManager",
          "preview", "copyPath", "checkForUpdates"},
         "Add to Clean Up"},
        {"the updater can check",
         false,
         {},
         {"rescan", "toggleCleanup", "cleanUp", "showInspector", "zoomIn", "zoomOut", "zoomToTop",
          "showInFileManager", "preview", "copyPath"},
         "Add to Clean Up",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel model(testServices(folder.path()));
        QMenuBar bar;
        MenuHooks hooks;
        bool canCheck = c.canCheckForUpdates;
        hooks.canCheckForUpdates = [&canCheck] { return canCheck; };
        AppMenus menus(&bar, &model, hooks);
        if (c.scan) {
            ASSERT_TRUE(scanAndAnalyse(model, folder.path()));
        }
        if (c.setUp) c.setUp(*this, model);
        for (const QString& name : allActions) {
            QAction* action = menus.action(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            EXPECT_EQ(action->isEnabled(), !c.disabled.contains(name)) << name.toStdString();
        }
        EXPECT_EQ(menus.action("toggleCleanup")->text(), c.cleanupTitle);
        model.shutdown();
    }
}

TEST_F(Menus, CommandsActOnTheModelAndTheSettings) {
    AppModel model(testServices(folder.path()));
    QMenuBar bar;
    AppMenus menus(&bar, &model, {});
    ASSERT_TRUE(scanAndAnalyse(model, folder.path()));

    // The Clean Up item adds the selection, then removes exactly that item again.
    const NodeId a = nodeAt(model, folder / "a");
    model.select(a);
    menus.action("toggleCleanup")->trigger();
    ASSERT_EQ(model.basket().size(), 1u);
    EXPECT_EQ(menus.action("toggleCleanup")->text(), "Remove from Clean Up");
    menus.action("toggleCleanup")->trigger();
    EXPECT_TRUE(model.basket().empty());

    // Zoom In goes one level towards the selection.
    model.select(nodeAt(model, folder / "a/b/f.txt"));
    menus.action("zoomIn")->trigger();
    EXPECT_EQ(model.treemapRoot(), a);
    menus.action("zoomToTop")->trigger();
    EXPECT_EQ(model.treemapRoot(), 0);

    // The check items show the stored value, also one written elsewhere.
    storeSetting("showFileTypes", true);
    EXPECT_TRUE(menus.action("showFileTypes")->isChecked());
    QSignalSpy written(&settingsSignals(), &SettingsSignals::changed);
    menus.action("showFileTypes")->trigger();
    EXPECT_EQ(storedBool("showFileTypes"), false);
    EXPECT_FALSE(menus.action("showFileTypes")->isChecked());
    ASSERT_EQ(written.count(), 1); // the main window hears of it
    EXPECT_EQ(written.front().front().toString(), "showFileTypes");
    menus.action("classicTreemap")->trigger();
    EXPECT_EQ(storedBool("classicTreemap"), true);
    EXPECT_TRUE(menus.action("classicTreemap")->isChecked());

    // Rescan scans the last path again after going back to start.
    model.goToStart();
    menus.action("rescan")->trigger();
    EXPECT_TRUE(model.phase().is(AppModel::Phase::Kind::scanning));
    EXPECT_TRUE(waitUntil([&] { return model.phase().is(AppModel::Phase::Kind::ready); }));
    EXPECT_EQ(model.tree()->rootPath(), folder.path());
    model.shutdown();
}

TEST_F(Menus, ShortcutsUseControl) {
    AppModel model(testServices(folder.path()));
    QMenuBar bar;
    AppMenus menus(&bar, &model, {});
    const std::pair<const char*, const char*> shortcuts[] = {
        {"scanFolder", "Ctrl+O"},
        {"rescan", "Ctrl+R"},
        {"backToStart", "Ctrl+Shift+N"},
        {"toggleCleanup", "Ctrl+Backspace"},
        {"showFileTypes", "Ctrl+Shift+T"}, // Ctrl+Alt+T opens a terminal on GNOME
        {"showInspector", "Ctrl+Alt+I"},
        {"zoomIn", "Ctrl+Down"},
        {"zoomOut", "Ctrl+Up"},
        {"zoomToTop", "Ctrl+Shift+Up"},
        {"showInFileManager", "Ctrl+Shift+R"},
        {"preview", "Ctrl+Y"},
        {"copyPath", "Ctrl+Alt+C"},
        {"quit", "Ctrl+Q"},
    };
    for (auto [name, keys] : shortcuts)
        EXPECT_EQ(menus.action(name)->shortcut().toString(), keys) << name;
    // No key does two things, and none is one the desktop keeps for itself.
    std::map<QString, QString> taken;
    for (QAction* action : bar.findChildren<QAction*>()) {
        const QString keys = action->shortcut().toString();
        if (keys.isEmpty()) continue;
        EXPECT_TRUE(taken.emplace(keys, action->objectName()).second)
            << keys.toStdString() << " twice: " << action->objectName().toStdString();
        EXPECT_NE(keys, "Ctrl+Alt+T") << action->objectName().toStdString();
    }
}

} // namespace
} // namespace quill
