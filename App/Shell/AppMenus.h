#pragma once

#include "App/Model/AppModel.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace quill {

// What the menus hand to the rest of the program.
struct MenuHooks {
    std::function<void()> showAbout;
    std::function<void()> checkForUpdates;
    std::function<bool()> canCheckForUpdates; // none: never
    std::function<void()> openPreferences;
    std::function<void()> openHiddenRecommendations; // none: the registered opener
    std::function<void()> quit;
};

// The title and enabling of "Add to Clean Up" / "Remove from Clean Up" for the selection.
struct CleanupItemState {
    QString title;
    bool enabled = false;
};
CleanupItemState cleanupItemState(const AppModel& model);

// The menu bar of the main window. Every command calls one operation of the model, sets one
// field or setting, or hands an address to the desktop; items are enabled from the model's
// fields and refreshed whenever one of them changes. Actions are named (objectName) for tests.
class AppMenus : public QObject {
    Q_OBJECT

  public:
    AppMenus(QMenuBar* bar, AppModel* model, MenuHooks hooks);

    QAction* action(const QString& name) const;
    // Reads the enabling rules, titles and check states again.
    void refresh();

  private:
    QAction* add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut,
                 std::function<void()> run);
    void toggleSetting(const QString& key);

    AppModel* model_;
    MenuHooks hooks_;
    QMenuBar* bar_;
};

} // namespace quill
