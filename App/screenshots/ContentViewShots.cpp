// Pictures of the screens for a person to look at, in the light and the dark look, written by
// scripts/screenshots into QUILL_SHOTS_DIR.
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Shell/AboutPanel.h"
#include "App/Shell/AppMenus.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/ScanFailedView.h"
#include "App/Shell/ScanProgressView.h"
#include "App/Shell/StartView.h"
#include "App/Shell/UpdateOfferWindow.h"
#include "App/Shell/UpdatePermissionDialog.h"
#include "App/Shell/WelcomeView.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/screenshots/ShotsFolder.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

constexpr int64_t GB = 1'000'000'000;

std::vector<StartVolume> fixtureVolumes() {
    return {
        {"/", "File System", 512 * GB, 96 * GB, false, false},
        {"/media/me/Backup", "Backup & Archive", 2000 * GB, 1500 * GB, false, false},
        {"/media/me/Installer", "debian-12.5.0-amd64-netinst", 700'000'000, 0, true, true},
        {"/mnt/photos",
         "Photos " + QString::fromUtf8("caf\xEF\xBF\xBD") +
             " and a very long name that has to be elided in the middle",
         1000 * GB, 20 * GB, false, false},
        {"/mnt/old", "old", 100 * GB, 40 * GB, false, true},
    };
}

class Shots : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = shotsFolder();
        QDir().mkpath(dir);
        resetSettings();
        appSettings().setValue("didCompleteWelcome", true);
        folder.write("Projects/notes.txt", "x");
        folder.write(longName + "/x", "x");
    }
    void TearDown() override { applyAppearance(AppAppearance::system); }

    // A main window with the menus around one screen.
    std::unique_ptr<QMainWindow> window(AppModel& model, QWidget* screen) {
        auto w = std::make_unique<QMainWindow>();
        w->resize(1280, 800);
        new AppMenus(w->menuBar(), &model, {});
        w->setCentralWidget(screen);
        w->show();
        EXPECT_TRUE(waitUntil([&] { return w->isVisible(); }));
        return w;
    }
    void save(QWidget* widget, const QString& name) {
        // Let queued layouts and repaints settle before the picture is taken.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        EXPECT_TRUE(widget->grab().save(dir + "/" + name + ".png"));
    }
    QString dir;
    TempDir folder;
    // Not UTF-8, and longer than any window.
    const std::string longName = std::string("Caf\xE9 ") + std::string(120, 'w') + " end";
};

TEST_F(Shots, Screens) {
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        const QString suffix = look == AppAppearance::light ? "-light" : "-dark";
        AppModel model(testServices(folder.path()));
        {
            auto* start = new StartView(&model, [] { return fixtureVolumes(); });
            auto w = window(model, start);
            ASSERT_TRUE(waitUntil([&] { return start->volumesLoaded(); }));
            save(w.get(), "start" + suffix);
        }
        {
            auto progress = std::make_shared<ScanProgress>();
            progress->record(48'213, 37'400'000'000,
                             "/home/me/Projects/quillstead/build/release/App/Widgets/"
                             "QuillWidgets_autogen/include/very/deep/folder");
            for (int i = 0; i < 3120; ++i)
                progress->record(0, 0, "/home/me/Projects/quillstead/build/release/App/Widgets");
            auto* view = new ScanProgressView(&model, folder / longName, progress,
                                              {QDateTime::currentDateTime().addSecs(-83), 120 * GB});
            auto w = window(model, view);
            save(w.get(), "progress" + suffix);
            view->setEstimate({QDateTime::currentDateTime().addSecs(-5), std::nullopt});
            view->findChild<IndeterminateBar*>()->setPosition(0.3);
            save(w.get(), "progress-found" + suffix);
        }
        {
            auto w = window(
                model,
                new ScanFailedView(
                    &model, "The folder “/media/me/Gone” could not be opened: No such file or directory"));
            save(w.get(), "failed" + suffix);
        }
        {
            auto w = window(model, new StartView(&model, [] { return fixtureVolumes(); }));
            for (auto [purpose, access, name] :
                 {std::tuple{WelcomePurpose::welcome(), true, "welcome"},
                  std::tuple{WelcomePurpose::beforeScan(folder / longName), false, "before-scan"}}) {
                AppModel::Services services = testServices(folder.path());
                services.fullDiskAccessProbe = [access = access] { return access; };
                AppModel sheetModel(services);
                auto* sheet = new WelcomeView(&sheetModel, purpose, w.get());
                sheet->open();
                ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
                save(sheet, QString(name) + suffix);
                delete sheet;
                sheetModel.shutdown();
            }
            auto* about = new AboutPanel([](const QUrl&) {}, w.get());
            about->show();
            ASSERT_TRUE(waitUntil([&] { return about->isVisible(); }));
            save(about, "about" + suffix);
            delete about;

            Updates updates;
            UpdateOffer offer;
            offer.version = "2.1";
            offer.downloadUrl = QUrl("https://quillstead.example/quillstead-2.1.deb");
            offer.releaseNotesUrl = QUrl("https://quillstead.example/notes/2.1");
            auto* window = new UpdateOfferWindow(
                &updates, offer, [](const QUrl&) {}, w.get());
            window->show();
            ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
            save(window, "update-offer" + suffix);
            delete window;
            auto* question = new UpdatePermissionDialog(&updates, w.get());
            question->show();
            ASSERT_TRUE(waitUntil([&] { return question->isVisible(); }));
            save(question, "update-question" + suffix);
            delete question;
        }
        {
            resetSettings(); // the before-scan sheet above left a pending scan
            appSettings().setValue("didCompleteWelcome", true);
            folder.write("Projects/app/main.cpp", std::string(40'000, 'c'));
            folder.write("Music/song.mp3", std::string(300'000, 'm'));
            auto* content = new ContentView(&model, [] { return fixtureVolumes(); });
            auto w = window(model, content);
            ASSERT_TRUE(scanAndAnalyse(model, folder.path()));
            save(w.get(), "ready" + suffix);
        }
        model.shutdown();
    }
}

} // namespace
} // namespace quill
