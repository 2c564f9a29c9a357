// The program as a Linux desktop program: titles, keys, window sizes, one instance, feedback.
#include "App/Model/CleanupRun.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Settings/SettingsView.h"
#include "App/Shell/AboutPanel.h"
#include "App/Shell/AppMenus.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/PreviewWindow.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/SingleInstance.h"
#include "App/Shell/StartView.h"
#include "App/Shell/UpdateCheckWindow.h"
#include "App/Shell/UpdatePermissionDialog.h"
#include "App/Shell/WelcomeView.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/WindowFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quill {
namespace {

using namespace quill::testing;
using quill::testing::contrastRatio;
using Kind = AppModel::Phase::Kind;

class DesktopProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        appSettings().setValue("didCompleteWelcome", true);
        folder.write("Projects/notes.txt", std::string(6000, 'n'));
        folder.write("Other/photo.jpg", std::string(9000, 'p'));
    }
    QuillsteadApp::Options options() {
        QuillsteadApp::Options o;
        o.services = testServices(folder.path(), desktop);
        o.volumes = [] { return std::vector<StartVolume>{}; };
        o.startUpdater = false;
        return o;
    }
    QString title(QuillsteadApp& app) const { return app.mainWindow()->windowTitle(); }
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    TempDir folder;
};

// Every text a window shows: labels, buttons and tab titles.
QStringList shownTexts(const QWidget* window) {
    QStringList texts;
    for (auto* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (auto* button : window->findChildren<QAbstractButton*>())
        texts << button->text();
    for (auto* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    return texts;
}

void pressQuit(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_Q, Qt::ControlModifier);
}

TEST_F(DesktopProgram, TheTitleSaysWhatTheWindowShowsNow) {
    QuillsteadApp app(options());
    app.show();
    AppModel& model = *app.model();
    const std::string projects = folder / "Projects";
    ASSERT_TRUE(scanAndAnalyse(model, projects));
    ASSERT_TRUE(waitUntil([&] { return title(app).startsWith("Projects — "); }));

    app.menus()->action("backToStart")->trigger();
    EXPECT_EQ(title(app), "Quillstead");
    QCoreApplication::processEvents();
    EXPECT_EQ(title(app), "Quillstead") << "the old result must not take the title back";

    model.startScan(folder / "Other");
    if (model.phase().is(Kind::scanning)) {
        EXPECT_EQ(title(app), "Scanning Other… — Quillstead");
    }
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::ready); }));
    ASSERT_TRUE(waitUntil([&] { return title(app).startsWith("Other — "); }));

    // A new scan from the result: the old result's title goes at once.
    model.startScan(projects);
    if (model.phase().is(Kind::scanning)) {
        EXPECT_EQ(title(app), "Scanning Projects… — Quillstead");
        QCoreApplication::processEvents();
        if (model.phase().is(Kind::scanning)) {
            EXPECT_FALSE(title(app).startsWith("Other"));
        }
    }
    ASSERT_TRUE(
        waitUntil([&] { return model.phase().is(Kind::ready) && title(app).startsWith("Projects — "); }));

    model.startScan(folder / "missing");
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::failed); }));
    EXPECT_EQ(title(app), "Quillstead");
    model.shutdown();
}

TEST_F(DesktopProgram, CtrlQQuitsFromEveryWindowASheetOrAQuestionIncluded) {
    enum class From { welcome, permission, settings, preview, main };
    for (From from : {From::welcome, From::permission, From::settings, From::preview, From::main}) {
        SCOPED_TRACE(int(from));
        resetSettings();
        appSettings().setValue("didCompleteWelcome", from != From::welcome);
        QuillsteadApp app(options());
        app.show();
        QWidget* target = app.mainWindow();
        if (from == From::welcome) {
            ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->findChild<WelcomeView*>() != nullptr; }));
            target = app.mainWindow()->findChild<WelcomeView*>();
            ASSERT_TRUE(waitUntil([&] { return target->isVisible(); }));
            EXPECT_EQ(QApplication::activeModalWidget(), target);
        } else if (from == From::permission) {
            auto* question = new UpdatePermissionDialog(app.updates(), app.mainWindow());
            question->open();
            target = question;
        } else if (from == From::settings) {
            app.openPreferences();
            target = app.settingsWindow();
        } else if (from == From::preview) {
            app.model()->setPreviewPath(folder / "Projects/notes.txt");
            ASSERT_TRUE(waitUntil([&] { return app.contentView()->previewWindow() != nullptr; }));
            target = app.contentView()->previewWindow();
        }
        target->activateWindow();
        pressQuit(target);
        EXPECT_TRUE(app.isQuitting());
        EXPECT_FALSE(app.mainWindow()->isVisible());
    }
}

TEST_F(DesktopProgram, EscapeAndCtrlWCloseSettingsAndThePreviewSpaceThePreview) {
    QuillsteadApp app(options());
    app.show();
    for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        app.openPreferences();
        QWidget* settings = app.settingsWindow();
        ASSERT_TRUE(settings->isVisible());
        settings->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == settings; }));
        QTest::keySequence(settings, keys);
        EXPECT_FALSE(settings->isVisible());
    }
    for (QKeySequence keys :
         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        app.model()->setPreviewPath(folder / "Projects/notes.txt");
        QPointer<PreviewWindow> preview = app.contentView()->previewWindow();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(waitUntil([&] { return preview->content().kind == PreviewContent::Kind::text; }));
        preview->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == preview; }));
        QWidget* focus = preview->focusWidget() ? preview->focusWidget() : preview.data();
        QTest::keySequence(focus, keys);
        EXPECT_TRUE(!preview || !preview->isVisible());
        EXPECT_FALSE(app.model()->previewPath().has_value());
        // The keys go back to the main window.
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == app.mainWindow(); }));
    }
    app.model()->shutdown();
}

// A screen too small for a window's wished size (the offscreen screen, or a large scale factor)
// never puts a part of it off the screen.
TEST_F(DesktopProgram, WindowsBesideTheMainOneFitTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(sizeWithin(QSize(560, 900), QSize(960, 600)), QSize(560, 552));
    EXPECT_EQ(sizeWithin(QSize(300, 200), QSize(960, 600)), QSize(300, 200));
    EXPECT_EQ(sizeWithin(QSize(1200, 200), QSize(960, 600)), QSize(944, 200));

    appSettings().setValue("didCompleteWelcome", false);
    QuillsteadApp app(options());
    app.show();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->findChild<WelcomeView*>() != nullptr; }));
    auto* welcome = app.mainWindow()->findChild<WelcomeView*>();
    app.openPreferences();
    app.openHiddenRecommendations();
    app.model()->setPreviewPath(folder / "Projects/notes.txt");
    for (QWidget* window :
         std::initializer_list<QWidget*>{welcome, app.settingsWindow(), app.hiddenRecommendationsWindow(),
                                         app.contentView()->previewWindow()}) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->metaObject()->className());
        EXPECT_LE(window->height(), area.height());
        EXPECT_LE(window->width(), area.width());
    }
    // The welcome sheet's row of buttons stays on screen; the texts above it scroll.
    for (QPushButton* button : welcome->findChildren<QPushButton*>()) {
        const QRect inSheet(button->mapTo(welcome, QPoint(0, 0)), button->size());
        EXPECT_TRUE(welcome->rect().contains(inSheet)) << button->text().toStdString();
    }
    app.model()->shutdown();
}

// No text names a facility Linux does not have, and none promises what a user's scan cannot do.
TEST_F(DesktopProgram, NoTextNamesAMacOSOnlyThing) {
    const QStringList forbidden{"Full Disk Access", "macOS", "Finder", "System Settings", "this Mac"};
    for (bool root : {false, true}) {
        SCOPED_TRACE(root ? "root" : "a user");
        resetSettings();
        QuillsteadApp::Options o = options();
        o.services.fullDiskAccessProbe = [root] { return root; };
        QuillsteadApp app(std::move(o));
        app.show();
        ASSERT_TRUE(waitUntil([&] {
            return qobject_cast<StartView*>(app.contentView()->currentScreen()) &&
                   app.mainWindow()->findChild<WelcomeView*>();
        }));
        app.openPreferences();
        QStringList texts = shownTexts(app.mainWindow()) + shownTexts(app.settingsWindow());
        for (const WelcomePurpose& purpose : {WelcomePurpose::welcome(), WelcomePurpose::setUp(),
                                              WelcomePurpose::beforeScan(folder / "Projects")}) {
            WelcomeView sheet(app.model(), purpose, app.mainWindow());
            texts += shownTexts(&sheet);
        }
        for (const QString& text : texts)
            for (const QString& word : forbidden)
                EXPECT_FALSE(text.contains(word, Qt::CaseInsensitive)) << text.toStdString();
        if (!root) {
            EXPECT_TRUE(texts.contains("Quillstead reads what your user may read. Run it as root to read "
                                       "everything."));
            EXPECT_FALSE(
                texts.contains("Quillstead can measure every folder, including system and app data."));
        }
        app.model()->shutdown();
    }
}

// A second start hands its folder (bytes, whatever they are) to the running program, which
// scans it as the start screen would, or only comes forward while a removal runs.
TEST_F(DesktopProgram, ASecondStartHandsItsFolderToTheRunningOne) {
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    const std::string odd = folder.write("caf\xE9 latin1/data.bin", std::string(3000, 'd'));
    const std::string oddFolder = odd.substr(0, odd.rfind('/'));

    QuillsteadApp app(options());
    app.show();
    SingleInstance first;
    EXPECT_FALSE(first.handOffOrListen([] { return std::optional<std::string>("unused"); }));
    EXPECT_TRUE(first.isListening());
    QObject::connect(&first, &SingleInstance::requested, &app, &QuillsteadApp::takeAnotherStart);
    EXPECT_EQ(SingleInstance::socketPath(), QString::fromStdString(runtime / "quillstead.socket"));

    auto secondStart = [](std::optional<std::string> path) {
        return QtConcurrent::run([path] {
            SingleInstance second;
            return second.handOffOrListen([path] { return path; });
        });
    };
    auto handedOff = secondStart(oddFolder);
    ASSERT_TRUE(waitUntil([&] { return handedOff.isFinished(); }));
    EXPECT_TRUE(handedOff.result());
    ASSERT_TRUE(waitUntil([&] { return app.model()->lastScanPath() == oddFolder; }));
    ASSERT_TRUE(waitUntil([&] { return app.model()->phase().is(Kind::ready); }));

    // While a removal runs the window only comes forward.
    AppModel& model = *app.model();
    model.addToBasket({nodeAt(model, odd)});
    ASSERT_TRUE(model.cleanupRun().start(model.basket()));
    auto duringRemoval = secondStart(folder / "Projects");
    ASSERT_TRUE(waitUntil([&] { return duringRemoval.isFinished(); }));
    EXPECT_TRUE(duringRemoval.result());
    if (model.cleanupRun().isRemoving()) {
        EXPECT_EQ(model.lastScanPath(), oddFolder);
    }
    waitUntil([&] { return !model.cleanupRun().isRemoving(); });

    // A start without a folder only brings the window forward.
    auto nothing = secondStart(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return nothing.isFinished(); }));
    EXPECT_TRUE(nothing.result());
    model.shutdown();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST(SingleInstanceSocket, OnlyInAFolderOfTheUsersOwn) {
    TempDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    ::chmod(runtime.path().c_str(), 0755); // others may enter: not used
    EXPECT_FALSE(SingleInstance::socketPath().startsWith(QString::fromStdString(runtime.path())));
    ::chmod(runtime.path().c_str(), 0700);
    EXPECT_EQ(SingleInstance::socketPath(), QString::fromStdString(runtime / "quillstead.socket"));
    // A stale socket file with nobody behind it: the start listens again instead of failing.
    {
        SingleInstance crashed;
        EXPECT_FALSE(crashed.handOffOrListen([] { return std::nullopt; }));
        EXPECT_TRUE(crashed.isListening());
    }
    SingleInstance next;
    EXPECT_FALSE(next.handOffOrListen([] { return std::nullopt; }));
    EXPECT_TRUE(next.isListening());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// A feed server that reads requests and answers none, or answers each with 404.
class SilentServer {
  public:
    explicit SilentServer(bool answer404 = false) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, answer404] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                if (!answer404) continue;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(server_.serverPort())); }

  private:
    QTcpServer server_;
};

TEST_F(DesktopProgram, ACheckShowsItRunsAndItsOutcomeOverTheWindowItCameFrom) {
    for (bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answered" : "cancelled");
        SilentServer server(answers);
        QuillsteadApp::Options o = options();
        o.updates.feedUrl = server.url();
        o.updates.requireHttps = false;
        QuillsteadApp app(std::move(o));
        app.show();
        app.updates()->start();
        app.updates()->answerPermission(false);
        app.openPreferences();
        QWidget* settings = app.settingsWindow();
        settings->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == settings; }));
        QPushButton* checkNow = nullptr;
        for (QPushButton* button : settings->findChildren<QPushButton*>())
            if (button->text() == "Check Now") checkNow = button;
        ASSERT_NE(checkNow, nullptr);
        checkNow->click();
        QPointer<QWidget> checking = app.updateCheckWindow();
        ASSERT_NE(checking, nullptr);
        EXPECT_TRUE(checking->isVisible());
        EXPECT_EQ(checking->parentWidget(), settings);
        EXPECT_NE(checking->findChild<IndeterminateBar*>(), nullptr);
        if (!answers) {
            for (QPushButton* button : checking->findChildren<QPushButton*>())
                if (button->text() == "Cancel") button->click();
            EXPECT_TRUE(waitUntil([&] { return !app.updates()->isChecking(); }));
            EXPECT_TRUE(!checking || !checking->isVisible());
            waitUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_TRUE(settings->findChildren<QMessageBox*>().isEmpty());
            EXPECT_TRUE(app.mainWindow()->findChildren<QMessageBox*>().isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !settings->findChildren<QMessageBox*>().isEmpty(); }));
            EXPECT_EQ(settings->findChild<QMessageBox*>()->text(),
                      "The update information could not be found.");
            EXPECT_TRUE(!checking || !checking->isVisible());
        }
        app.model()->shutdown();
    }
}

// A desktop that has no file manager.
class NoFileManager : public RecordingDesktop {
  public:
    void showItems(const QByteArray& path) override {
        RecordingDesktop::showItems(path);
        reportFailure("The folder " + QString::fromUtf8(path) + " could not be opened.");
    }
    void showFolder(const QByteArray& path) override {
        RecordingDesktop::showFolder(path);
        reportFailure("The folder " + QString::fromUtf8(path) + " could not be opened.");
    }
};

TEST_F(DesktopProgram, AHandOffTheDesktopCannotTakeSaysSo) {
    auto none = std::make_shared<NoFileManager>();
    desktop = none;
    QuillsteadApp app(options());
    app.show();
    app.menus()->action("showCleanupLog")->trigger(); // the log, or without one the folder above it
    ASSERT_EQ(none->calls.size(), 1u);
    auto* box = app.mainWindow()->findChild<QMessageBox*>("handOffFailed");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("The folder "));
    app.model()->shutdown();
}

// A switch of look repaints every window of the shell with the new palette at once: no text, tag
// or icon keeps a colour of the old one.
TEST_F(DesktopProgram, EveryWindowTakesANewLookAtOnce) {
    applyAppearance(AppAppearance::light);
    appSettings().setValue("didCompleteWelcome", false);
    QuillsteadApp::Options o = options();
    o.volumes = [] {
        return std::vector<StartVolume>{{"/", "File System", 1000, 400, false, false},
                                        {"/media/image", "Installer", 1000, 10, true, true}};
    };
    QuillsteadApp app(std::move(o));
    app.show();
    auto* start = qobject_cast<StartView*>(app.contentView()->currentScreen());
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(waitUntil([&] { return start->volumesLoaded() && start->welcomeSheet(); }));
    app.openPreferences();
    app.openHiddenRecommendations();
    app.showAbout();
    auto* checking = new UpdateCheckWindow(app.updates(), app.mainWindow());
    checking->setAttribute(Qt::WA_DeleteOnClose);
    checking->show();
    const QList<QWidget*> windows{app.mainWindow(),
                                  start->welcomeSheet(),
                                  app.settingsWindow(),
                                  app.hiddenRecommendationsWindow(),
                                  app.mainWindow()->findChild<AboutPanel*>(),
                                  checking};

    for (AppAppearance look : {AppAppearance::dark, AppAppearance::light, AppAppearance::dark}) {
        SCOPED_TRACE(look == AppAppearance::dark ? "dark" : "light");
        applyAppearance(look);
        QApplication::processEvents();
        const QPalette expected = look == AppAppearance::dark ? darkPalette() : lightPalette();
        const QColor secondary = foregroundColor(Foreground::secondary, expected);
        for (QWidget* window : windows) {
            if (!window) continue;
            SCOPED_TRACE(window->metaObject()->className());
            const QColor background = window->palette().color(QPalette::Window);
            EXPECT_EQ(background, expected.color(QPalette::Window));
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || !label->isVisibleTo(window)) continue;
                const QColor text = label->palette().color(label->foregroundRole());
                const bool named = text.alpha() == 255 && text != expected.color(QPalette::WindowText) &&
                                   text != expected.color(QPalette::Link);
                if (named) continue; // a status in green or orange
                EXPECT_GE(contrastRatio(text, background), 3.0) << label->text().toStdString();
            }
        }
        // The drive icons and the disk image's tag are drawn in the new secondary colour.
        for (VolumeRow* row : start->findChildren<VolumeRow*>()) {
            auto* tag = row->findChild<TagLabel*>();
            if (row->volume().isDiskImage) {
                ASSERT_NE(tag, nullptr);
                EXPECT_EQ(tag->color(), secondary);
            }
            QLabel* icon = row->findChildren<QLabel*>().front();
            const QString symbol =
                row->volume().mountPoint == "/" ? "internaldrive.fill" : "externaldrive.fill";
            EXPECT_EQ(icon->pixmap().toImage(), symbolIcon(symbol, secondary).pixmap(28, 28).toImage());
        }
        // The settings notes are secondary text of the new look.
        bool sawNote = false;
        for (QLabel* label : app.settingsWindow()->findChildren<QLabel*>())
            if (label->text().startsWith("Quillstead reads what your user may read")) {
                sawNote = true;
                EXPECT_EQ(label->palette().color(QPalette::WindowText), secondary);
            }
        EXPECT_TRUE(sawNote);
    }
    applyAppearance(AppAppearance::system);
    app.model()->shutdown();
}

} // namespace
} // namespace quill
