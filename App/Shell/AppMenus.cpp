#include "App/Shell/AppMenus.h"

#include "App/Model/Settings.h"
#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Shell/WebLinks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quill {

CleanupItemState cleanupItemState(const AppModel& model) {
    const auto selection = model.selection();
    if (!selection || !model.tree()) return {AppMenus::tr("Add to Clean Up"), false};
    for (const CleanupItem& item : model.basket())
        if (item.node == *selection) return {AppMenus::tr("Remove from Clean Up"), true};
    return {AppMenus::tr("Add to Clean Up"), model.canAddToBasket(*selection)};
}

AppMenus::AppMenus(QMenuBar* bar, AppModel* model, MenuHooks hooks)
    : QObject(bar), model_(model), hooks_(std::move(hooks)), bar_(bar) {
    AppModel* m = model_;

    QMenu* file = bar->addMenu(tr("&File"));
    add(file, "scanFolder", tr("Scan Folder…"), QKeySequence(Qt::CTRL | Qt::Key_O),
        [m] { m->setChoosingFolder(true); });
    add(file, "rescan", tr("Rescan"), QKeySequence(Qt::CTRL | Qt::Key_R), [m] {
        if (auto path = m->lastScanPath()) m->startScan(*path);
    });
    add(file, "backToStart", tr("Back to Start"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        [m] { m->goToStart(); });
    file->addSeparator();
    add(file, "toggleCleanup", tr("Add to Clean Up"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
        [m] { m->toggleBasket(); });
    add(file, "cleanUp", tr("Clean Up…"), {}, [m] { m->setShowingCleanup(true); });
    add(file, "showCleanupLog", tr("Show Cleanup Log"), {}, [m] { m->revealCleanupLog(); });
    file->addSeparator();
    QAction* quit = add(file, "quit", tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (hooks_.quit) hooks_.quit();
    });
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    // The platform has no standard key for it here; Ctrl+, is the usual one.
    QAction* preferences =
        add(edit, "preferences", tr("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] {
            if (hooks_.openPreferences) hooks_.openPreferences();
        });
    preferences->setMenuRole(QAction::PreferencesRole);

    QMenu* view = bar->addMenu(tr("&View"));
    QAction* fileTypes =
        add(view, "showFileTypes", tr("Show File Types"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
            [this] { toggleSetting("showFileTypes"); });
    fileTypes->setCheckable(true);
    QAction* inspector =
        add(view, "showInspector", tr("Show Inspector"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I),
            [m] { m->setShowInspector(!m->showInspector()); });
    inspector->setCheckable(true);
    QAction* classic = add(view, "classicTreemap", tr("Classic Treemap Style"), {},
                           [this] { toggleSetting("classicTreemap"); });
    classic->setCheckable(true);
    view->addSeparator();
    QAction* hidden = makeHiddenRecommendationsAction(view, hooks_.openHiddenRecommendations);
    hidden->setObjectName("hiddenRecommendations");
    view->addAction(hidden);
    connect(view, &QMenu::aboutToShow, this, &AppMenus::refresh);

    QMenu* go = bar->addMenu(tr("&Go"));
    add(go, "zoomIn", tr("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Down), [m] { m->zoomIn(); });
    add(go, "zoomOut", tr("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Up), [m] { m->zoomOut(); });
    add(go, "zoomToTop", tr("Zoom to Top"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
        [m] { m->zoomToTop(); });
    go->addSeparator();
    add(go, "showInFileManager", tr("Show in File Manager"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
        [m] { m->showInFinder(); });
    add(go, "preview", tr("Preview"), QKeySequence(Qt::CTRL | Qt::Key_Y), [m] { m->toggleQuickLook(); });
    add(go, "copyPath", tr("Copy Path"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C),
        [m] { m->copyPath(); });

    QMenu* help = bar->addMenu(tr("&Help"));
    add(help, "website", tr("Quillstead Website"), {},
        [m] { m->desktop().openAddress(websiteURL().toString()); });
    add(help, "privacy", tr("Privacy"), {}, [m] { m->desktop().openAddress(privacyURL().toString()); });
    help->addSeparator();
    add(help, "donate", tr("Buy Me a Coffee…"), {},
        [m] { m->desktop().openAddress(donationURL().toString()); });
    help->addSeparator();
    add(help, "checkForUpdates", tr("Check for Updates…"), {}, [this] {
        if (hooks_.checkForUpdates) hooks_.checkForUpdates();
    });
    QAction* about = add(help, "about", tr("About Quillstead"), {}, [this] {
        if (hooks_.showAbout) hooks_.showAbout();
    });
    about->setMenuRole(QAction::AboutRole);

    for (auto signal : {&AppModel::phaseChanged, &AppModel::treeChanged, &AppModel::treeRevisionChanged,
                        &AppModel::selectionChanged, &AppModel::basketChanged, &AppModel::treemapRootChanged,
                        &AppModel::lastScanPathChanged, &AppModel::showInspectorChanged})
        connect(model_, signal, this, &AppMenus::refresh);
    connect(&settingsSignals(), &SettingsSignals::changed, this, &AppMenus::refresh);
    refresh();
}

QAction* AppMenus::add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut,
                       std::function<void()> run) {
    auto* action = new QAction(text, menu);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(action);
    return action;
}

QAction* AppMenus::action(const QString& name) const {
    return bar_->findChild<QAction*>(name);
}

void AppMenus::toggleSetting(const QString& key) {
    // Other windows write the same key, so the stored value, not the check mark, is the truth.
    storeSetting(key, !storedBool(key).value_or(false));
}

void AppMenus::refresh() {
    const AppModel& m = *model_;
    const bool hasTree = m.tree() != nullptr;
    const bool hasSelection = hasTree && m.selection().has_value();
    action("rescan")->setEnabled(m.lastScanPath().has_value());
    const CleanupItemState cleanup = cleanupItemState(m);
    action("toggleCleanup")->setText(cleanup.title);
    action("toggleCleanup")->setEnabled(cleanup.enabled);
    action("cleanUp")->setEnabled(hasTree);
    action("showInspector")->setEnabled(hasTree);
    action("showInspector")->setChecked(m.showInspector());
    action("showFileTypes")->setChecked(storedBool("showFileTypes").value_or(false));
    action("classicTreemap")->setChecked(storedBool("classicTreemap").value_or(false));
    action("zoomIn")->setEnabled(m.zoomInTarget().has_value());
    action("zoomOut")->setEnabled(m.canZoomOut());
    action("zoomToTop")->setEnabled(m.canZoomOut());
    for (const char* name : {"showInFileManager", "preview", "copyPath"})
        action(name)->setEnabled(hasSelection);
    action("checkForUpdates")->setEnabled(hooks_.canCheckForUpdates && hooks_.canCheckForUpdates());
}

} // namespace quill
