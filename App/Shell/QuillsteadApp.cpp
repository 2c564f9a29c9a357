#include "App/Shell/QuillsteadApp.h"

#include "App/MainWindow/MainView.h"
#include "App/Model/CleanupRun.h"
#include "App/Model/Settings.h"
#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Settings/SettingsView.h"
#include "App/Shell/AboutPanel.h"
#include "App/Shell/AppIcon.h"
#include "App/Shell/AppMenus.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/UpdateOfferWindow.h"
#include "App/Shell/UpdatePermissionDialog.h"
#include "App/Updates/Updates.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace quill {

namespace {

// The main window tells the application when it is shown and when the user closes it.
class ShellWindow : public QMainWindow {
  public:
    std::function<void()> shown;
    std::function<void()> closeRequested;

  protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (shown) shown();
    }
    void closeEvent(QCloseEvent* event) override {
        // The application decides: it quits, after a removal under way has finished.
        event->ignore();
        if (closeRequested) closeRequested();
    }
};

QWidget* makeToolWindow(QWidget* content, const QString& title, QSize size, QWidget* parent) {
    auto* window = new QWidget(parent, Qt::Window);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(window);
    layout->addWidget(content);
    window->resize(size.expandedTo(content->minimumSizeHint()));
    window->setMinimumSize(content->minimumSizeHint());
    return window;
}

const QString geometryKey = QStringLiteral("mainWindow.geometry");

// The window where the user left it (maximised too), on a screen present now and within its
// available area; the first time, 1280 x 800 or what the screen has room for.
void restoreMainWindowGeometry(QWidget* window) {
    const QByteArray stored = appSettings().value(geometryKey).toByteArray();
    if (!stored.isEmpty() && window->restoreGeometry(stored)) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    QSize size(1280, 800);
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

void bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void showUpdateMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    auto* box = new QMessageBox(icon, QuillsteadApp::tr("Software Update"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
}

} // namespace

QuillsteadApp::QuillsteadApp(QObject* parent) : QuillsteadApp(Options(), parent) {}

QuillsteadApp::QuillsteadApp(Options options, QObject* parent)
    : QObject(parent), startUpdater_(options.startUpdater) {
    if (!options.services.desktop) options.services.desktop = Desktop::system();
    Updates::Options updateOptions;
    updateOptions.desktop = options.services.desktop;
    model_ = std::make_unique<AppModel>(std::move(options.services));
    updates_ = new Updates(std::move(updateOptions), this);
    // Before any view is built, so that what views derive from the palette starts right.
    applyAppearance(storedAppearance());
    auto* window = new ShellWindow();
    window_ = window;
    window_->setWindowTitle(tr("Quillstead"));
    window_->setWindowIcon(quillsteadIcon());
    restoreMainWindowGeometry(window_);
    content_ = options.volumes ? new ContentView(model_.get(), options.volumes, window_)
                               : new ContentView(model_.get(), window_);
    window_->setCentralWidget(content_);

    MenuHooks hooks;
    hooks.showAbout = [this] { showAbout(); };
    hooks.checkForUpdates = [this] { updates_->checkForUpdates(); };
    hooks.canCheckForUpdates = [this] { return updates_->canCheckForUpdates(); };
    hooks.openPreferences = [this] { openPreferences(); };
    hooks.openHiddenRecommendations = [this] { openHiddenRecommendations(); };
    hooks.quit = [this] { quit(); };
    menus_ = new AppMenus(window_->menuBar(), model_.get(), std::move(hooks));
    connect(updates_, &Updates::canCheckForUpdatesChanged, menus_, &AppMenus::refresh);
    setHiddenRecommendationsOpener([this] { openHiddenRecommendations(); });

    window->shown = [this] { mainWindowShown(); };
    window->closeRequested = [this] { quit(); };

    auto openAddress = [this](const QUrl& url) { model_->desktop().openAddress(url.toString()); };
    connect(updates_, &Updates::updateFound, this, [this, openAddress](const UpdateOffer& offer) {
        if (offer_ && offer_->offer() == offer) {
            offer_->raise();
            return;
        }
        if (offer_) offer_->close();
        offer_ = new UpdateOfferWindow(updates_, offer, openAddress, window_);
        offer_->setAttribute(Qt::WA_DeleteOnClose);
        offer_->show();
    });
    connect(updates_, &Updates::permissionRequested, this, &QuillsteadApp::askUpdatePermission);
    connect(updates_, &Updates::permissionAnswered, this, [this] {
        // The question's window may have been in front; give the user the main window back.
        window_->raise();
        window_->activateWindow();
    });
    connect(updates_, &Updates::noUpdateFound, this, [this] {
        showUpdateMessage(QMessageBox::Information,
                          tr("You're up to date. Quillstead %1 is the newest version.")
                              .arg(QStringLiteral(QUILLSTEAD_VERSION)),
                          window_);
    });
    connect(updates_, &Updates::checkFailed, this,
            [this](const QString& message) { showUpdateMessage(QMessageBox::Warning, message, window_); });

    connect(&model_->cleanupRun(), &CleanupRun::removingChanged, this, [this] {
        if (quitting_ && !model_->cleanupRun().isRemoving()) finishQuit();
    });
    watchForResult();
}

QuillsteadApp::~QuillsteadApp() {
    setHiddenRecommendationsOpener({});
    model_->shutdown();
    delete window_;
}

void QuillsteadApp::show() {
    window_->show();
}

// The question waits while a sheet (the welcome sheet, say) holds the window, which would leave
// it unanswerable, and while a scan runs, whose figures it would cover.
void QuillsteadApp::askUpdatePermission() {
    if (QApplication::activeModalWidget() || model_->phase().is(AppModel::Phase::Kind::scanning)) {
        QTimer::singleShot(1000, this, &QuillsteadApp::askUpdatePermission);
        return;
    }
    auto* question = new UpdatePermissionDialog(updates_, window_);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->show();
}

void QuillsteadApp::mainWindowShown() {
    applyAppearance(storedAppearance());
    // Once the window manager has framed the window, the frame too must fit the screen.
    QTimer::singleShot(0, window_, [window = window_] { fitIntoAvailableArea(window); });
    if (shownOnce_) return;
    shownOnce_ = true;
    if (!startUpdater_) return;
    // Started once per run, a second after the window first shows, whatever happens to it.
    QTimer::singleShot(1000, this, [this] {
        if (!updates_->started()) updates_->start();
    });
}

void QuillsteadApp::quit() {
    if (finished_) return;
    quitting_ = true;
    emit quitRequested();
    if (model_->cleanupRun().isRemoving()) {
        // Closing never cancels a removal: the window stays until the run has ended.
        window_->setWindowTitle(tr("Quillstead — finishing the clean-up…"));
        return;
    }
    finishQuit();
}

void QuillsteadApp::finishQuit() {
    if (finished_) return;
    finished_ = true;
    model_->shutdown();
    for (QWidget* w : {static_cast<QWidget*>(hidden_), static_cast<QWidget*>(settings_)})
        if (w) w->hide();
    if (window_->isVisible()) appSettings().setValue(geometryKey, window_->saveGeometry());
    window_->hide();
    QCoreApplication::quit();
}

void QuillsteadApp::showAbout() {
    if (!about_) {
        about_ = new AboutPanel([this](const QUrl& url) { model_->desktop().openAddress(url.toString()); },
                                window_);
        about_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringForward(about_);
}

void QuillsteadApp::openHiddenRecommendations() {
    if (!hidden_)
        hidden_ = makeToolWindow(new HiddenRecommendationsView(model_.get()), tr("Hidden Recommendations"),
                                 QSize(520, 360), window_);
    bringForward(hidden_);
}

void QuillsteadApp::openPreferences() {
    if (!settings_) {
        auto* view = new SettingsView(model_.get(), updates_);
        settings_ = makeToolWindow(view, tr("Settings"), view->sizeHint(), window_);
        // Fixed at its content's size, which changes with the language row and the tab.
        settings_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    bringForward(settings_);
}

void QuillsteadApp::watchForResult() {
    // For the end-to-end test: report the result the window shows, then quit as the user would.
    if (qEnvironmentVariable("QUILLSTEAD_TEST_QUIT_ON_RESULT") != QLatin1String("1")) return;
    connect(model_.get(), &AppModel::phaseChanged, this, [this] {
        if (!model_->phase().is(AppModel::Phase::Kind::ready) || !model_->tree()) return;
        QTimer::singleShot(0, this, [this] {
            if (!window_->isVisible() || !model_->tree() ||
                !qobject_cast<MainView*>(content_->currentScreen()))
                return;
            std::printf("result: %s\nbytes: %llu\n", resultSummaryText(*model_).toUtf8().constData(),
                        static_cast<unsigned long long>(model_->tree()->allocatedSize(0)));
            std::fflush(stdout);
            window_->close();
        });
    });
}

} // namespace quill
