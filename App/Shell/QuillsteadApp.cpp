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
#include "App/Shell/UpdateCheckWindow.h"
#include "App/Shell/UpdateOfferWindow.h"
#include "App/Shell/UpdatePermissionDialog.h"
#include "App/Updates/Updates.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "App/Widgets/WindowFit.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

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
    window->setMinimumSize(content->minimumSizeHint());
    resizeWithinScreen(window, size.expandedTo(content->minimumSizeHint()));
    closeOnKeys(window);
    return window;
}

// The settings window takes its content's size; on a screen too small for it, the content
// scrolls, so no button is ever off the screen.
QWidget* makeSettingsWindow(SettingsView* view, const QString& title, QWidget* parent) {
    auto* window = new QWidget(parent, Qt::Window);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(view);
    layout->addWidget(scroll);
    auto fit = [window, view, scroll] {
        QSize wished(view->minimumWidth(), view->sizeHint().height());
        const QSize available = availableArea(window).size();
        if (sizeWithin(wished, available).height() < wished.height())
            wished.rwidth() += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        window->setFixedSize(sizeWithin(wished, available));
    };
    QObject::connect(view, &SettingsView::wishedSizeChanged, window, fit);
    fit();
    closeOnKeys(window);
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
    // Room for the frame too: the window manager frames the window only after it is shown.
    if (screen) size = sizeWithin(size, screen->availableGeometry().size());
    window->resize(size);
}

void bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// While a sheet or a question holds the main window, the toolkit drops the window's close box;
// the window manager's request is taken here instead, so the close box still quits.
class BlockedCloseFilter : public QAbstractNativeEventFilter {
  public:
    BlockedCloseFilter(QWidget* window, std::function<void()> close)
        : window_(window), close_(std::move(close)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !QApplication::activeModalWidget()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (request->format != 32 || !window_ || !window_->testAttribute(Qt::WA_WState_Created) ||
            request->window != window_->winId() || request->data.data32[0] != deleteAtom())
            return false;
        QMetaObject::invokeMethod(window_.data(), close_, Qt::QueuedConnection);
        return true;
    }

  private:
    xcb_atom_t deleteAtom() {
        if (atom_ != XCB_ATOM_NONE) return atom_;
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) return XCB_ATOM_NONE;
        xcb_connection_t* connection = x11->connection();
        const char name[] = "WM_DELETE_WINDOW";
        auto cookie = xcb_intern_atom(connection, 1, sizeof(name) - 1, name);
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            atom_ = reply->atom;
            std::free(reply);
        }
        return atom_;
    }

    QPointer<QWidget> window_;
    std::function<void()> close_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

bool isQuitKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Q && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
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
    Updates::Options updateOptions = std::move(options.updates);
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
    // Ctrl+Q from every window of the program, a sheet or a question in front included.
    qApp->installEventFilter(this);
    closeFilter_ = std::make_unique<BlockedCloseFilter>(window_, [this] { quit(); });
    qApp->installNativeEventFilter(closeFilter_.get());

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
    // A check the user asked for shows that it runs, over the window it was asked from (the
    // settings window's "Check Now", or the main window's menu), where its outcome appears too.
    connect(updates_, &Updates::userCheckStarted, this, [this] {
        QWidget* from = QApplication::activeWindow();
        checkParent_ = from && from != checking_ ? from : window_;
        if (checking_) checking_->finish();
        checking_ = new UpdateCheckWindow(updates_, checkParent_);
        checking_->setAttribute(Qt::WA_DeleteOnClose);
        checking_->show();
    });
    auto checkEnded = [this] {
        if (checking_) checking_->finish();
        return checkParent_ ? checkParent_.data() : window_;
    };
    connect(updates_, &Updates::noUpdateFound, this, [this, checkEnded] {
        showUpdateMessage(QMessageBox::Information,
                          tr("You're up to date. Quillstead %1 is the newest version.")
                              .arg(QStringLiteral(QUILLSTEAD_VERSION)),
                          checkEnded());
    });
    connect(updates_, &Updates::checkFailed, this, [this, checkEnded](const QString& message) {
        showUpdateMessage(QMessageBox::Warning, message, checkEnded());
    });
    connect(updates_, &Updates::canCheckForUpdatesChanged, this, [this](bool canCheck) {
        // Whatever ended the check (an offer included), its window goes.
        if (canCheck && checking_) checking_->finish();
    });

    // A hand-off the desktop could not take says so, over the window the user is in.
    model_->desktop().setFailureReport([window = QPointer<QWidget>(window_)](const QString& message) {
        if (!window) return;
        QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : window.data();
        auto* box = new QMessageBox(QMessageBox::Warning, QuillsteadApp::tr("Quillstead"), message,
                                    QMessageBox::Ok, over);
        box->setObjectName("handOffFailed");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->open();
    });

    connect(&model_->cleanupRun(), &CleanupRun::removingChanged, this, [this] {
        if (quitting_ && !model_->cleanupRun().isRemoving()) finishQuit();
    });
    watchForResult();
}

QuillsteadApp::~QuillsteadApp() {
    qApp->removeNativeEventFilter(closeFilter_.get());
    model_->desktop().setFailureReport({});
    setHiddenRecommendationsOpener({});
    model_->shutdown();
    delete window_;
}

bool QuillsteadApp::eventFilter(QObject* watched, QEvent* event) {
    // The key is taken before any shortcut: a modal window in front would keep the menu's from
    // firing, so the override is claimed and the press itself quits.
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType() &&
        isQuitKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        if (type == QEvent::KeyPress) quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuillsteadApp::show() {
    window_->show();
}

void QuillsteadApp::takeAnotherStart(const std::optional<std::string>& path) {
    if (finished_) return;
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    bringForward(window_);
    if (!path || quitting_ || model_->cleanupRun().isRemoving()) return;
    model_->setChoosingFolder(false);
    model_->startScan(*path);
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
    // The window's place is kept while it is still shown.
    if (window_->isVisible()) appSettings().setValue(geometryKey, window_->saveGeometry());
    // Every window goes at once; the work is ended after the event loop has had them unmapped.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QTimer::singleShot(0, this, [this] {
        appSettings().sync();
        // A scan gives up workers stuck on a dead mount within a second; threads that cannot
        // return are never joined (main ends the process without them).
        model_->shutdown();
        QCoreApplication::quit();
    });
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
    if (!settings_)
        settings_ = makeSettingsWindow(new SettingsView(model_.get(), updates_), tr("Settings"), window_);
    bringForward(settings_);
}

QWidget* QuillsteadApp::updateCheckWindow() const {
    return checking_;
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
