#pragma once

#include "App/Model/AppModel.h"
#include "App/Shell/StartView.h"
#include "App/Updates/Updates.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <memory>

class QAbstractNativeEventFilter;

namespace quill {

class AboutPanel;
class AppMenus;
class ContentView;
class UpdateCheckWindow;
class UpdateOfferWindow;

// The application: the one model and updater, the main window with its menus, and the
// windows for hidden recommendations, settings, About and updates. Closing the main window
// quits; a removal under way is finished first.
class QuillsteadApp : public QObject {
    Q_OBJECT

  public:
    struct Options {
        AppModel::Services services;     // default: the system's
        StartView::VolumeSource volumes; // default: the mounted volumes
        bool startUpdater = true;        // one second after the main window shows
        Updates::Options updates;        // its desktop: the model's
    };

    explicit QuillsteadApp(QObject* parent = nullptr);
    explicit QuillsteadApp(Options options, QObject* parent = nullptr);
    ~QuillsteadApp() override;

    AppModel* model() const { return model_.get(); }
    Updates* updates() const { return updates_; }
    QMainWindow* mainWindow() const { return window_; }
    ContentView* contentView() const { return content_; }
    AppMenus* menus() const { return menus_; }

    void show();
    // Another start of the program: the window comes forward and, unless a removal is under way,
    // the folder it was started for is scanned, as the start screen would.
    void takeAnotherStart(const std::optional<std::string>& path);
    // Quits now, or once the removal under way has finished.
    void quit();
    bool isQuitting() const { return quitting_; }

    void showAbout();
    void openHiddenRecommendations();
    void openPreferences();
    QWidget* hiddenRecommendationsWindow() const { return hidden_; }
    QWidget* settingsWindow() const { return settings_; }
    QWidget* updateCheckWindow() const;

  signals:
    void quitRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void mainWindowShown();
    void askUpdatePermission();
    void finishQuit();
    void watchForResult();

    std::unique_ptr<AppModel> model_;
    Updates* updates_;
    QMainWindow* window_;
    ContentView* content_;
    AppMenus* menus_;
    QPointer<QWidget> hidden_;
    QPointer<QWidget> settings_;
    QPointer<AboutPanel> about_;
    QPointer<UpdateOfferWindow> offer_;
    QPointer<UpdateCheckWindow> checking_;
    QPointer<QWidget> checkParent_;
    std::unique_ptr<QAbstractNativeEventFilter> closeFilter_;
    bool startUpdater_ = true;
    bool shownOnce_ = false;
    bool quitting_ = false;
    bool finished_ = false;
};

} // namespace quill
