#include "App/Shell/StartView.h"

#include "App/MainWindow/MainView.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/PendingScan.h"
#include "App/Shell/ScanFailedView.h"
#include "App/Shell/ScanProgressView.h"
#include "App/Widgets/Appearance.h"

#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = AppModel::Phase::Kind;

class Start : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        folder.write("pending/file", std::string(4000, 'p'));
    }
    AppModel::Services services(bool access) {
        auto s = testServices(folder.path());
        s.fullDiskAccessProbe = [access] { return access; };
        return s;
    }
    static std::vector<StartVolume> volumes() { return {{"/", "File System", 100, 40, false, false}}; }
    TempDir folder;
};

TEST_F(Start, StartUpStepsResumeAPendingScanOrShowTheWelcome) {
    const std::string pending = folder / "pending";
    struct Case {
        const char* name;
        bool storePending;
        bool access;
        bool completedWelcome;
        Kind phase;
        std::optional<WelcomePurpose> sheet;
    };
    const Case cases[] = {
        {"a pending scan with access starts at once", true, true, false, Kind::scanning, std::nullopt},
        // Nothing on Linux grants access, so there is nothing to ask first.
        {"a pending scan without access starts at once too", true, false, true, Kind::scanning, std::nullopt},
        {"the first start shows the welcome", false, true, false, Kind::start, WelcomePurpose::welcome()},
        {"later starts show nothing", false, false, true, Kind::start, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.storePending) rememberPendingScan(pending);
        if (c.completedWelcome) appSettings().setValue("didCompleteWelcome", true);
        AppModel model(services(c.access));
        QMainWindow window;
        auto* content = new ContentView(&model, &volumes, &window);
        window.setCentralWidget(content);
        window.show();
        // A scan that starts at once replaces the start screen.
        QPointer<StartView> start = qobject_cast<StartView*>(content->currentScreen());
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(
            waitUntil([&] { return !model.phase().is(Kind::start) || (start && start->volumesLoaded()); }));
        if (c.phase == Kind::scanning) {
            // Started at once (a small folder may be done already), without a sheet.
            EXPECT_TRUE(model.phase().is(Kind::scanning) || model.phase().is(Kind::ready));
            ASSERT_TRUE(waitForFolderAnswer(model));
            EXPECT_EQ(model.lastScanPath(), pending);
            EXPECT_TRUE(window.findChildren<WelcomeView*>().isEmpty());
        } else {
            EXPECT_TRUE(model.phase().is(Kind::start));
            EXPECT_EQ(start->volumes().size(), 1u);
            EXPECT_EQ(start->welcomePurpose(), c.sheet);
        }
        // The pending scan is read once: only a before-scan sheet stores it again.
        EXPECT_EQ(appSettings().contains("pendingScan"),
                  c.sheet && c.sheet->kind == WelcomePurpose::Kind::beforeScan);
        waitUntil([&] { return !model.isBusy(); });
        model.shutdown();
    }
}

TEST_F(Start, VolumesHomeAndChooserStartScans) {
    appSettings().setValue("didCompleteWelcome", true);
    for (bool access : {true, false}) {
        SCOPED_TRACE(access ? "with access" : "without access");
        AppModel model(services(access));
        QMainWindow window;
        auto* content = new ContentView(
            &model,
            [this] {
                return std::vector<StartVolume>{{folder / "pending", "pending", 100, 40, false, false}};
            },
            &window);
        window.setCentralWidget(content);
        window.show();
        auto* start = qobject_cast<StartView*>(content->currentScreen());
        ASSERT_TRUE(waitUntil([&] { return start->volumesLoaded(); }));
        auto* row = start->findChild<VolumeRow*>();
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        // A volume scans at once whatever the access, without a sheet.
        EXPECT_TRUE(model.phase().is(Kind::scanning));
        EXPECT_EQ(model.phase().requestedPath, folder / "pending");
        EXPECT_TRUE(window.findChildren<WelcomeView*>().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::ready); }));
        if (!access) {
            // The home folder scans whatever the access.
            model.goToStart();
            start = qobject_cast<StartView*>(content->currentScreen());
            ASSERT_NE(start, nullptr);
            QTest::mouseClick(start->findChild<QPushButton*>("homeFolder"), Qt::LeftButton);
            EXPECT_TRUE(model.phase().is(Kind::scanning));
            EXPECT_EQ(model.phase().requestedPath, folder.path());
            ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::ready); }));
        }

        // "Choose Folder…" opens the chooser; choosing a folder scans it, closing it clears the flag.
        model.setChoosingFolder(true);
        ASSERT_TRUE(
            waitUntil([&] { return content->folderChooser() && content->folderChooser()->isVisible(); }));
        emit content->folderChooser()->fileSelected(QString::fromStdString(folder / "pending"));
        content->folderChooser()->reject();
        EXPECT_FALSE(model.choosingFolder());
        EXPECT_EQ(model.phase().requestedPath, folder / "pending");
        ASSERT_TRUE(waitForFolderAnswer(model));
        EXPECT_EQ(model.lastScanPath(), folder / "pending");
        ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::ready); }));
        // The result goes to the main view.
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<MainView*>(content->currentScreen()); }));
        EXPECT_TRUE(resultSummaryText(model).startsWith("pending — "));
        model.shutdown();
    }
}

TEST_F(Start, SecondaryTextsFollowAChangeOfLook) {
    appSettings().setValue("didCompleteWelcome", true);
    AppModel model(services(true));
    applyAppearance(AppAppearance::light);
    StartView start(&model, &volumes);
    start.show();
    auto* line = start.findChild<QLabel*>("accessLine");
    ASSERT_NE(line, nullptr);
    for (AppAppearance look : {AppAppearance::dark, AppAppearance::light}) {
        applyAppearance(look);
        QCoreApplication::sendPostedEvents();
        const QPalette expected = look == AppAppearance::dark ? darkPalette() : lightPalette();
        EXPECT_EQ(line->palette().color(line->foregroundRole()), expected.color(QPalette::PlaceholderText));
        EXPECT_NE(line->palette().color(line->foregroundRole()), expected.color(QPalette::WindowText));
    }
    applyAppearance(AppAppearance::system);
    model.shutdown();
}

// Fourteen volumes once forced an 890-pixel window; the list scrolls instead.
TEST_F(Start, ManyVolumesScrollInsteadOfGrowingTheWindow) {
    appSettings().setValue("didCompleteWelcome", true);
    AppModel model(services(false));
    auto someVolumes = [](int count) {
        return [count] {
            std::vector<StartVolume> list;
            for (int i = 0; i < count; ++i)
                list.push_back(
                    {"/media/v" + std::to_string(i), QString("Volume %1").arg(i), 100, 40, false, false});
            return list;
        };
    };
    auto minimumHeight = [&](int count, int windowHeight, int* listHeight) {
        StartView start(&model, someVolumes(count));
        start.resize(800, windowHeight);
        start.show();
        EXPECT_TRUE(waitUntil([&] { return start.volumesLoaded(); }));
        start.layout()->activate();
        auto* list = start.findChild<QWidget*>("volumeList");
        *listHeight = list->parentWidget()->parentWidget()->height(); // the scroll area
        EXPECT_EQ(list->findChildren<VolumeRow*>().size(), count);
        return start.minimumSizeHint().height();
    };
    int twoShown = 0, manyShown = 0, tallShown = 0;
    const int two = minimumHeight(2, 700, &twoShown);
    const int many = minimumHeight(14, 700, &manyShown);
    EXPECT_EQ(many, two);
    EXPECT_LT(many, 600);
    // Room there is goes to the list, up to the height of its rows.
    minimumHeight(3, 1000, &tallShown);
    EXPECT_GT(tallShown, twoShown);
    EXPECT_GT(manyShown, twoShown);
    model.shutdown();
}

// Linux has no access to grant: the start screen has nothing to set up.
TEST_F(Start, OffersNoAccessSetUp) {
    appSettings().setValue("didCompleteWelcome", true);
    AppModel model(services(false));
    StartView start(&model, &volumes);
    start.show();
    for (QPushButton* button : start.findChildren<QPushButton*>())
        EXPECT_NE(button->text(), "Set Up Access…");
    EXPECT_EQ(start.findChild<QLabel*>("accessLine")->text(),
              "Quillstead reads what your user may read. Run it as root to read everything.");
    model.shutdown();
}

TEST_F(Start, FailureScreenShowsTheMessageAndGoesBack) {
    appSettings().setValue("didCompleteWelcome", true);
    AppModel model(services(true));
    QMainWindow window;
    auto* content = new ContentView(&model, &volumes, &window);
    window.setCentralWidget(content);
    window.show();
    model.startScan(folder / "missing");
    ASSERT_TRUE(waitForFolderAnswer(model));
    ASSERT_TRUE(model.phase().is(Kind::failed));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ScanFailedView*>(content->currentScreen()); }));
    EXPECT_EQ(content->currentScreen()->findChild<QLabel*>("failureMessage")->text(), model.phase().message);
    QTest::mouseClick(content->currentScreen()->findChild<QPushButton*>("back"), Qt::LeftButton);
    EXPECT_TRUE(model.phase().is(Kind::start));
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<StartView*>(content->currentScreen()); }));
    model.shutdown();
}

} // namespace
} // namespace quill
