/*
 * Runs the whole application object against test services and checks its windows, their stored
 * geometry and the way it quits. The fixture gives each test fresh settings and a small folder to
 * scan. For the quit during a removal, a remover that blocks on a condition variable keeps the run
 * going until the test opens it.
 */
#include "App/Shell/QuillsteadApp.h"

#include "App/Model/CleanupRun.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Shell/AppMenus.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = AppModel::Phase::Kind;

// Holds every removal until it is let go, so a quit can come while one runs.
class GateRemover : public ItemRemover {
  public:
    // The flag changes under the mutex, so a removal cannot miss the wake-up between testing the
    // flag and going to sleep. The gate stays open afterwards, and later removals pass straight
    // through.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::optional<RemovalError> trash(const std::string&) const override {
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, which lets open() take it from another thread. The predicate
        // covers spurious wake-ups and a gate opened before the removal began. No file is touched:
        // the call then returns no error, which stands for success.
        changed_.wait(lock, [&] { return open_; });
        return std::nullopt;
    }
    std::optional<RemovalError> deleteItem(const std::string& path) const override { return trash(path); }
    std::optional<RemovalError> deleteAsAdministrator(const std::string& path, const std::string&,
                                                      const std::shared_ptr<CancelToken>&) const override {
        return trash(path);
    }

  private:
    // Mutable because the removal methods are const yet have to lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool open_ = false;
};

class App : public ::testing::Test {
  protected:
    // The reset comes first, since it would otherwise wipe the welcome flag set after it. The
    // 8000-byte file gives the removal test an item to find under "old".
    void SetUp() override {
        resetSettings();
        appSettings().setValue("didCompleteWelcome", true);
        folder.write("old/cache.bin", std::string(8000, 'c'));
    }
    // An empty volume list and no updater keep the tests independent of the machine's disks and of
    // update checks.
    QuillsteadApp::Options options() {
        QuillsteadApp::Options o;
        o.services = testServices(folder.path());
        o.volumes = [] { return std::vector<StartVolume>{}; };
        o.startUpdater = false;
        return o;
    }
    TempDir folder;
};

TEST_F(App, WindowsAndTheirSizes) {
    QuillsteadApp app(options());
    app.show();
    QMainWindow* main = app.mainWindow();
    EXPECT_EQ(main->windowTitle(), "Quillstead");
    EXPECT_EQ(main->size(), QSize(1280, 800));

    app.menus()->action("hiddenRecommendations")->trigger();
    QWidget* hidden = app.hiddenRecommendationsWindow();
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(hidden->windowTitle(), "Hidden Recommendations");
    const QSize content = hidden->findChild<HiddenRecommendationsView*>()->minimumSizeHint();
    // The window takes the larger of the default and the content's minimum in each dimension: a
    // minimum of 600 x 300 would give 600 x 360.
    EXPECT_EQ(hidden->size(), QSize(520, 360).expandedTo(content));
    EXPECT_EQ(hidden->minimumSize(), content);
    // The recommendations list opens the same window.
    hidden->hide();
    openHiddenRecommendations();
    EXPECT_EQ(app.hiddenRecommendationsWindow(), hidden);
    EXPECT_TRUE(hidden->isVisible());

    app.menus()->action("preferences")->trigger();
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
}

// The main window opens where it was left, maximised too, and never larger than a screen present
// now: a frame stored on a larger screen comes back within the screen.
TEST_F(App, TheWindowKeepsItsPlaceAndSizeWithinTheScreens) {
    QScreen* laptop = testScreen("laptop");
    ASSERT_NE(laptop, nullptr);
    const QRect left(laptop->availableGeometry().topLeft() + QPoint(60, 40), QSize(1000, 600));
    {
        // Each block destroys its application before the next is built, so the geometry can only
        // carry over through the stored settings.
        QuillsteadApp app(options());
        app.show();
        app.mainWindow()->setGeometry(left);
        QApplication::processEvents();
        app.quit();
    }
    {
        QuillsteadApp app(options());
        // Compared before show(), so the frame must already be restored by the constructor.
        EXPECT_EQ(app.mainWindow()->geometry(), left);
        app.show();
        EXPECT_EQ(app.mainWindow()->screen(), laptop);
        app.mainWindow()->showMaximized();
        QApplication::processEvents();
        app.quit();
    }
    {
        QuillsteadApp app(options());
        app.show();
        EXPECT_TRUE(app.mainWindow()->isMaximized());
    }
    // This widget is never shown; it only produces a geometry record of 2600 x 1500, written under
    // the key the main window restores from.
    QWidget huge;
    huge.setGeometry(QRect(laptop->geometry().topLeft(), QSize(2600, 1500)));
    appSettings().setValue("mainWindow.geometry", huge.saveGeometry());
    QuillsteadApp app(options());
    app.show();
    QTest::qWait(50);
    QScreen* screen = app.mainWindow()->screen();
    // The frame geometry includes the title bar and borders, so these must fit in the available
    // area too, not just the content.
    EXPECT_TRUE(screen->availableGeometry().contains(app.mainWindow()->frameGeometry()))
        << app.mainWindow()->frameGeometry().width() << "x" << app.mainWindow()->frameGeometry().height();
}

TEST_F(App, ClosingTheWindowQuitsOnceTheRemovalHasEnded) {
    QuillsteadApp app(options());
    app.show();
    AppModel& model = *app.model();
    auto gate = std::make_shared<GateRemover>();
    // The gate has to be in place before start(), or the run would use the remover from the test
    // services.
    model.cleanupRun().setServices({gate, std::nullopt});
    ASSERT_TRUE(scanAndAnalyse(model, folder.path()));
    model.addToBasket({nodeAt(model, folder / "old")});
    ASSERT_EQ(model.basket().size(), 1u);
    ASSERT_TRUE(model.cleanupRun().start(model.basket()));

    // With the gate shut, closing only marks the application as quitting. The window hides after
    // the removal has ended.
    app.mainWindow()->close();
    EXPECT_TRUE(app.isQuitting());
    EXPECT_TRUE(app.mainWindow()->isVisible()); // the run goes on, and so does the window
    EXPECT_TRUE(model.cleanupRun().isRemoving());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !app.mainWindow()->isVisible(); }));
    EXPECT_FALSE(model.cleanupRun().isRemoving());
    // The removal reached the model before it was shut down.
    EXPECT_TRUE(model.basket().empty());
}

TEST_F(App, QuittingWithoutARemovalIsImmediate) {
    QuillsteadApp app(options());
    app.show();
    app.menus()->action("quit")->trigger();
    EXPECT_TRUE(app.isQuitting());
    EXPECT_FALSE(app.mainWindow()->isVisible());
}

} // namespace
} // namespace quill
