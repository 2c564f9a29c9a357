/*
 * Checks the main window from its plain functions up to whole windows on screens of different
 * sizes. The first tests call the functions for pane sizes, texts and notices with tables of
 * values; the later ones build a MainView on a model and drive it through the model, the stored
 * settings or simulated mouse input. Treemap pictures and the inspector's slide arrive later than
 * the change that causes them, so those tests wait for a condition before they check. Settings are
 * shared by all tests, which is why they are reset before a test relies on them.
 */
#include "App/MainWindow/MainView.h"

#include "App/MainWindow/FileOutlineView.h"
#include "App/MainWindow/FileTypeLegend.h"
#include "App/MainWindow/InspectorView.h"
#include "App/MainWindow/MainToolBar.h"
#include "App/MainWindow/MainViewPanes.h"
#include "App/MainWindow/NoticeBanner.h"
#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Model/Settings.h"
#include "App/Recommendations/RecommendationsView.h"
#include "App/Sheets/CleanupView.h"
#include "App/Sheets/CommandSheet.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Support.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// The translation counts from where the drag began, not from the last move, so the size is worked
// out afresh from the start size: 460 + 500 = 960 stops at 800, and 460 + 300 gives 760 with no
// memory of the overshoot. Panes that grow towards the start subtract it: 290 - (-30) = 320 for
// the inspector, 240 - 40 = 200 for the legend. Rounding comes out as 310.5 to 311 and 289.5 to
// 290.
TEST(MainViewPanes, DragsMoveFromTheStartSizeClampedAndRounded) {
    struct Case {
        const char* what;
        PaneSetting pane;
        double start;
        double translation;
        double expected;
    };
    const Case cases[] = {
        {"sidebar 500 right stops at the bound", sidebarWidthPane, 460, 500, 800},
        {"back 100 in the same drag stays at the bound", sidebarWidthPane, 460, 400, 800},
        {"back within the range resizes again", sidebarWidthPane, 460, 300, 760},
        {"sidebar far left stops at the lower bound", sidebarWidthPane, 460, -500, 320},
        {"a stored 1000 comes into range on the first drag", sidebarWidthPane, 1000, 0, 800},
        {"inspector 30 left widens it", inspectorWidthPane, 290, -30, 320},
        {"legend 40 down shrinks it", legendHeightPane, 240, 40, 200},
        {"half a point more rounds away from zero", {"k", 300, {0, 1000}, false}, 300, 10.5, 311},
        {"half a point less rounds away from zero", {"k", 300, {0, 1000}, false}, 300, -10.5, 290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paneSizeAfterDrag(c.start, c.translation, c.pane.range, c.pane.growsTowardsStart),
                  c.expected);
    }
}

// Reading a size does not clamp it: 1000 comes back as 1000 although a drag stops at 800. Values
// that can't be a width, such as text, a negative number or infinity, fall back to the default of
// 460.
TEST(MainViewPanes, StoredSizesAreUsedAsStoredWhenTheyAreSizesAtAll) {
    resetSettings();
    struct Case {
        const char* what;
        QVariant stored;
        double expected;
    };
    const Case cases[] = {
        {"missing", QVariant(), 460},  {"in range", 500.0, 500}, {"out of range", 1000, 1000},
        {"not a number", "wide", 460}, {"negative", -20.0, 460}, {"infinite", qInf(), 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An invalid QVariant stands for a missing key. The key is removed so that the value of an
        // earlier row can't answer for it.
        if (c.stored.isValid())
            appSettings().setValue(sidebarWidthPane.key, c.stored);
        else
            appSettings().remove(sidebarWidthPane.key);
        EXPECT_EQ(storedPaneSize(sidebarWidthPane), c.expected);
    }
}

TEST(MainViewTexts, SubtitleTabTitleAndKnowledgeState) {
    resetSettings();
    ShownScan scan;
    const FileTree& tree = scan.tree();
    EXPECT_EQ(
        mainWindowSubtitle(tree),
        QString("%1 · %2 files").arg(formatByteCount(tree.allocatedSize(0))).arg(tree.statistics().files));
    EXPECT_FALSE(tree.statistics().wasCancelled);
    // Without any knowledge there is nothing to count, so the title carries no number.
    EXPECT_EQ(recommendationsTabTitle(nullptr, true), "Recommendations");

    std::vector<CleanupItem> basket(2);
    basket[0].node = 3;
    basket[1].node = 5;
    std::vector<CleanupItem> reordered{basket[1], basket[0]};
    // The state is a single number to compare, so equal inputs must give an equal number and a
    // change in either flag or in the basket a different one. The order of the basket counts too:
    // nodes 3, 5 and nodes 5, 3 differ.
    const uint64_t base = knowledgeState(true, true, basket);
    EXPECT_EQ(knowledgeState(true, true, basket), base);
    EXPECT_NE(knowledgeState(false, true, basket), base);
    EXPECT_NE(knowledgeState(true, false, basket), base);
    EXPECT_NE(knowledgeState(true, true, reordered), base);
    EXPECT_NE(knowledgeState(true, true, {}), base);
}

// A notice's key is also what a dismissal names, so dismissing "stopped" leaves "unreadable"
// standing. Scanning as root silences the unreadable notice but not the stopped one, as the second
// row shows.
TEST(MainViewTexts, NoticesFollowTheScanTheAccessAndTheDismissals) {
    ScanStatistics stopped;
    stopped.wasCancelled = true;
    ScanStatistics unreadable;
    unreadable.unreadableDirectories = 1234;
    ScanStatistics both = unreadable;
    both.wasCancelled = true;
    struct Case {
        const char* what;
        ScanStatistics statistics;
        QSet<QString> dismissed;
        bool scannedAsRoot;
        QStringList keys;
        QStringList buttons;
    };
    const Case cases[] = {
        {"a complete scan", {}, {}, false, {}, {}},
        {"stopped", stopped, {}, true, {"stopped"}, {"Scan Again"}},
        {"stopped and unreadable, stopped on top",
         both,
         {},
         false,
         {"stopped", "unreadable"},
         {"Scan Again", "Scan Again"}},
        {"one dismissed leaves the other", both, {"stopped"}, false, {"unreadable"}, {"Scan Again"}},
        {"scanned as root never warns of unreadable folders", unreadable, {}, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList keys, buttons;
        for (const Notice& notice : mainWindowNotices(c.statistics, c.dismissed, c.scannedAsRoot)) {
            keys << notice.key;
            buttons << notice.buttonTitle;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(buttons, c.buttons);
    }
    // Only the unreadable count is set here, so exactly one notice is expected and its text can be
    // compared in full, with 1234 written as "1,234".
    const auto notices = mainWindowNotices(unreadable, {}, false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message,
              "1,234 folders couldn't be read, so their size is missing. Your user has no "
              "permission to read them.");
    for (const char* word : {"Full Disk Access", "macOS", "Finder", "System Settings"})
        EXPECT_FALSE(notices[0].message.contains(word)) << word;

    int actions = 0, dismissals = 0;
    // Qt reads "&" as a shortcut marker in many texts, so the name "R&D" checks that the message
    // comes back unchanged. Separate counters show that neither button sets off the other's
    // callback.
    NoticeBanner banner(
        "stop.circle", NamedColor::yellow, "R&D stopped", "Scan Again", [&] { ++actions; },
        [&] { ++dismissals; });
    EXPECT_EQ(banner.message(), "R&D stopped");
    banner.actionButton()->click();
    banner.dismissButton()->click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(banner.dismissButton()->toolTip(), "Hide this notice for the current result");
}

// A main window showing the fixture scan.
class MainWindowView : public ::testing::Test {
  protected:
    // The settings are reset before the view is built, so it starts from the default sizes.
    // Waiting for the first picture lets the tests use rendered() without a null check.
    void SetUp() override {
        resetSettings();
        window.resize(1280, 800);
        view = new MainView(scan.model.get());
        window.setCentralWidget(view);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return view->treemap()->rendered() != nullptr; }));
    }
    // Renders may still be running on the global thread pool, so they are finished before the
    // members are destroyed.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // Members are destroyed in reverse order: the window goes first and takes the view with it,
    // while the model the view points to still exists.
    ShownScan scan;
    QMainWindow window;
    // Owned by the window once it is the central widget, so it is never deleted here.
    MainView* view = nullptr;
};

TEST_F(MainWindowView, LaysOutTheColumnsAtTheirStoredSizes) {
    EXPECT_EQ(view->sidebar()->width(), 460);
    EXPECT_GE(view->centerColumn()->width(), 400);
    EXPECT_FALSE(view->inspectorPane()->isVisible()); // a new scan hides the inspector
    EXPECT_FALSE(view->inspectorDivider()->isVisible());
    EXPECT_FALSE(view->legend()->isVisible());
    EXPECT_TRUE(view->notices().empty());
    EXPECT_EQ(window.windowTitle(), "quill-main — " + mainWindowSubtitle(scan.tree()));

    // Selecting shows the inspector, sliding in to its stored width; hiding gives the width back.
    const int centerBefore = view->centerColumn()->width();
    scan.model->select(scan.at("big.iso"));
    // The pane slides in, so its width is waited for rather than read at once. The centre column
    // gets its own wait below, as the layout may follow a moment later.
    ASSERT_TRUE(waitUntil([&] { return view->inspectorPane()->width() == 290; }));
    EXPECT_TRUE(view->inspectorDivider()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return view->centerColumn()->width() < centerBefore; }));
    scan.model->setShowInspector(false);
    ASSERT_TRUE(waitUntil([&] { return !view->inspectorPane()->isVisible(); }));
    EXPECT_FALSE(view->inspectorDivider()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return view->centerColumn()->width() == centerBefore; }));

    // A stored size out of range is shown as stored.
    MainView* previous = view;
    // Stored before the second view is built, so that view is laid out with 700 from the start.
    appSettings().setValue(sidebarWidthPane.key, 700.0);
    view = new MainView(scan.model.get());
    window.setCentralWidget(view); // deletes the previous view
    (void)previous;
    ASSERT_TRUE(waitUntil([&] { return view->sidebar()->width() == 700; }));
}

// Drags with real mouse events first, then calls the legend's divider directly. Each expected size
// comes from the 460 at the press: 460 + 600 = 1060 stops at 800, and 60 to the left of the press
// gives 400.
TEST_F(MainWindowView, DividersResizeTheirPanesAndStoreTheSize) {
    QWidget* strip = view->sidebarDivider()->strip();
    const QPoint middle = strip->rect().center();
    QTest::mousePress(strip, Qt::LeftButton, {}, middle);
    QTest::mouseMove(strip, middle + QPoint(40, 0));
    // The start size stays at 460 while the pane is already being resized. If it followed the
    // pane, every move would be added on top of the last one.
    EXPECT_EQ(view->sidebarDivider()->sizeAtStart(), 460);
    QTest::mouseMove(strip, middle + QPoint(600, 0));
    EXPECT_EQ(storedPaneSize(sidebarWidthPane), 800);
    QTest::mouseMove(strip, middle + QPoint(-60, 0));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, middle + QPoint(-60, 0));
    // An empty start size means that no drag is under way, so the next one takes a new start.
    EXPECT_FALSE(view->sidebarDivider()->sizeAtStart().has_value());
    EXPECT_EQ(storedPaneSize(sidebarWidthPane), 400);
    // The key is written out here, so renaming it in the code fails the test: sizes stored under
    // the old name would no longer be found.
    EXPECT_EQ(storedNumber("layout.sidebarWidth"), 400);
    EXPECT_EQ(view->sidebar()->width(), 400);
    // The strip overhangs the line on both sides and stays above the panes.
    EXPECT_EQ(strip->width(), 9);
    EXPECT_EQ(strip->geometry().center().x(), view->sidebarDivider()->geometry().center().x());

    // The legend's divider stands above it: dragging down shrinks it.
    view->setShowFileTypes(true);
    ASSERT_TRUE(view->legend()->isVisible());
    EXPECT_EQ(view->legend()->height(), 240);
    // The legend starts at 240 and stands below its divider, so 40 down leaves 200.
    view->legendDivider()->dragChanged(40);
    view->legendDivider()->dragEnded();
    EXPECT_EQ(view->legend()->height(), 200);
}

// The highlight is set while the legend is still hidden. Showing the legend must leave it alone,
// and hiding must clear it, whether the change comes from the tool bar or straight from the
// setting.
TEST_F(MainWindowView, HidingTheLegendClearsTheHighlightAndShowingItChangesNothingElse) {
    scan.model->setHighlightedType(1);
    view->toolBar()->fileTypesAction()->trigger();
    EXPECT_EQ(storedBool("showFileTypes"), true);
    EXPECT_TRUE(view->legend()->isVisible());
    EXPECT_TRUE(view->legendDivider()->isVisible());
    EXPECT_EQ(scan.model->highlightedType(), 1);
    storeSetting("showFileTypes", false); // as the View menu writes it
    EXPECT_FALSE(view->legend()->isVisible());
    EXPECT_FALSE(view->toolBar()->fileTypesAction()->isChecked());
    EXPECT_FALSE(scan.model->highlightedType().has_value());

    // The look comes from the stored setting too.
    const int64_t stored = view->treemap()->picturesStored();
    storeSetting("classicTreemap", true);
    ASSERT_TRUE(waitUntil([&] { return view->treemap()->picturesStored() > stored; }));
    EXPECT_EQ(view->treemap()->rendered()->layout.parameters(), TreemapLayout::Parameters{});
}

TEST_F(MainWindowView, TabsSwitchBetweenTheOutlineAndTheRecommendations) {
    // Kept to compare addresses later: switching tabs must hide this widget, not replace it.
    FileOutlineView* outline = view->outline();
    EXPECT_EQ(view->sidebarTab(), MainView::SidebarTab::folders);
    EXPECT_EQ(view->tabButton(MainView::SidebarTab::recommendations)->text(), "Recommendations");
    EXPECT_TRUE(outline->isVisible());
    QTest::mouseClick(view->tabButton(MainView::SidebarTab::recommendations), Qt::LeftButton);
    EXPECT_EQ(view->sidebarTab(), MainView::SidebarTab::recommendations);
    EXPECT_TRUE(view->recommendations()->isVisible());
    EXPECT_FALSE(outline->isVisible());
    QTest::mouseClick(view->tabButton(MainView::SidebarTab::folders), Qt::LeftButton);
    EXPECT_EQ(view->outline(), outline); // the same outline, kept all along
    EXPECT_TRUE(outline->isVisible());
}

// Model and sheets follow each other in both directions: setting the model opens or closes a
// sheet, and rejecting a sheet clears the request in the model. A closed sheet may go away a
// little later, so the cleanup sheet's disappearance is waited for.
TEST_F(MainWindowView, PresentsTheSheetsWhileTheModelAsksForThem) {
    scan.model->setShowingCleanup(true);
    ASSERT_NE(view->cleanupSheet(), nullptr);
    EXPECT_NE(qobject_cast<CleanupView*>(view->cleanupSheet()), nullptr);
    EXPECT_EQ(view->cleanupSheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(view->cleanupSheet()->isVisible());
    view->cleanupSheet()->reject();
    EXPECT_FALSE(scan.model->showingCleanup());
    ASSERT_TRUE(waitUntil([&] { return view->cleanupSheet() == nullptr; }));
    scan.model->setShowingCleanup(true);
    EXPECT_NE(view->cleanupSheet(), nullptr); // a fresh sheet for every presentation
    scan.model->setShowingCleanup(false);
    ASSERT_TRUE(waitUntil([&] { return view->cleanupSheet() == nullptr; }));

    // Both requests hold the same text, so comparing commands alone would not tell them apart. The
    // second must still get a sheet of its own while the first is open.
    PendingCommand first;
    first.command.command = "echo one";
    scan.model->setCommandToRun(first);
    ASSERT_NE(view->commandSheet(), nullptr);
    QDialog* firstSheet = view->commandSheet();
    PendingCommand second;
    second.command.command = "echo one"; // the same command, another request
    scan.model->setCommandToRun(second);
    ASSERT_NE(view->commandSheet(), nullptr);
    EXPECT_NE(view->commandSheet(), firstSheet);
    EXPECT_EQ(scan.model->commandToRun(), second); // closing the old sheet left the new request
    view->commandSheet()->reject();
    EXPECT_FALSE(scan.model->commandToRun().has_value());
}

TEST_F(MainWindowView, FeedsTheCanvasFromTheModel) {
    scan.model->select(scan.at("media/song.mp3"));
    scan.model->zoomTo(scan.at("media"));
    // The picture for the new root is rendered in the background, so the old layout stays in place
    // until the new one is stored.
    ASSERT_TRUE(waitUntil([&] { return view->treemap()->rendered()->layout.root() == scan.at("media"); }));
    EXPECT_TRUE(view->toolBar()->zoomOutAction()->isEnabled());
    view->toolBar()->zoomOutAction()->trigger();
    EXPECT_EQ(scan.model->treemapRoot(), 0);
}

// A removed selection becomes none everywhere: the outline's own row removal must not hand a
// neighbour to the model, or the next Ctrl+Backspace would collect a file nobody chose.
TEST_F(MainWindowView, ARemovedSelectionBecomesNone) {
    for (const char* chosen : {"docs/a.txt", "R&D/plan.txt"}) { // a file with a sibling, an only child
        SCOPED_TRACE(chosen);
        scan.model->select(scan.at(chosen));
        // The outline must hold the selection before the file is removed, otherwise its row
        // removal would have no current row to move on from. For docs/a.txt a likely neighbour is
        // b.txt; plan.txt has none in its folder.
        ASSERT_TRUE(waitUntil([&] { return view->outline()->selectedNode() == scan.at(chosen); }));
        scan.model->addToBasket({scan.at(chosen)});
        scan.remove({chosen});
        // Two rounds, so that work queued while the first one runs is also done before the checks.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(scan.model->selection(), std::nullopt);
        EXPECT_EQ(view->outline()->selectedNode(), std::nullopt);
        EXPECT_FALSE(view->inspector()->shownNode().has_value());
    }
}

// Whatever the stored sizes, the window never reaches past the screen: on a laptop the sidebar
// gives way first, then the inspector; on a large screen every stored size shows as stored. The
// stored sizes stay, and a drag starts from the size shown.
TEST(MainWindowOnScreens, FitsTheScreenWithTheInspectorShown) {
    for (const char* name : {"laptop", "desktop"}) {
        SCOPED_TRACE(name);
        resetSettings();
        // All three panes are stored large, so a small screen has to take space from them, while a
        // large one can show them in full.
        appSettings().setValue(sidebarWidthPane.key, 800.0);
        appSettings().setValue(inspectorWidthPane.key, 420.0);
        appSettings().setValue(legendHeightPane.key, 600.0);
        storeSetting("showFileTypes", true);
        QScreen* screen = testScreen(name);
        ASSERT_NE(screen, nullptr);
        const QRect available = screen->availableGeometry();
        ShownScan scan;
        QMainWindow window;
        window.setScreen(screen);
        window.move(available.topLeft());
        window.resize(1280, 800);
        fitIntoAvailableArea(&window); // as the application places its default size
        auto* view = new MainView(scan.model.get());
        window.setCentralWidget(view);
        window.show();
        scan.model->select(scan.at("big.iso")); // shows the inspector
        // The inspector keeps its full width while the pane around it slides open, so equal widths
        // mean that the slide has ended. The pause below gives the layout time to settle before
        // anything is measured.
        ASSERT_TRUE(waitUntil([&] {
            return view->inspectorPane()->isVisible() &&
                   view->inspectorPane()->width() == view->inspector()->width();
        }));
        QTest::qWait(300);
        QApplication::processEvents();

        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " legend "
            << view->legend()->height() << " view min " << view->minimumSizeHint().height() << " sidebar min "
            << view->sidebar()->minimumSizeHint().height() << " center min "
            << view->centerColumn()->minimumSizeHint().height() << " window min "
            << window.minimumSizeHint().height();
        // The frame the platform draws around the window takes part of the screen too, so it is
        // taken off the room for the panes.
        const int frame = window.frameGeometry().width() - window.width();
        const int room = available.width() - frame;
        // The stored sidebar, the smallest centre column, the stored inspector and 2 for the
        // dividers need 1622. With a room of 1366, for example, 256 are too many and the sidebar
        // shows 544. The inspector can keep its 420 as long as the room is at least 1142, where
        // the sidebar reaches its lower bound of 320.
        const int excess = std::max(0, 800 + 400 + 420 + 2 - room);
        EXPECT_EQ(view->sidebar()->width(), std::max(320, 800 - excess));
        EXPECT_EQ(view->inspectorPane()->width(), 420);
        EXPECT_GE(view->centerColumn()->width(), 400);
        EXPECT_TRUE(view->legend()->isVisible());
        EXPECT_LE(view->legend()->height(), 600);
        EXPECT_GE(view->legend()->height(), 100);
        // Enough width is taken as the sign of the large screen, where the legend must have its
        // full height as well. Otherwise anything from 100 to 600 will do.
        if (excess == 0) EXPECT_EQ(view->legend()->height(), 600);
        // Showing a pane smaller must not write the smaller size back, or the stored one would be
        // lost for a larger screen.
        EXPECT_EQ(storedPaneSize(sidebarWidthPane), 800);
        EXPECT_EQ(storedPaneSize(legendHeightPane), 600);

        const int shown = view->sidebar()->width();
        // The drag starts from the width on the screen: a sidebar stored as 800 but shown as 544
        // becomes 534, not 790. This needs a shown width of at least 330, as the drag stops at
        // 320.
        view->sidebarDivider()->dragChanged(-10);
        view->sidebarDivider()->dragEnded();
        EXPECT_EQ(storedPaneSize(sidebarWidthPane), shown - 10);
    }
}

// Scans a real temporary folder with an npm cache and an ordinary file, then compares the tab's
// number with what the model lists, with and without caches.
TEST(MainViewRecommendations, TheTabCountsWhatTheFilterShows) {
    resetSettings();
    // Without a minimum size, files of a few kilobytes are not filtered out for being small.
    appSettings().setValue("minimumRecommendationSize", qlonglong(0));
    TempDir home;
    home.write(".npm/_cacache/index", std::string(20'000, 'n'));
    home.write("work/notes.txt", std::string(9'000, 't'));
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    MainView view(&model);
    const size_t all = model.knowledge()->shownRecommendations(true).size();
    const size_t withoutCaches = model.knowledge()->shownRecommendations(false).size();
    // At least one cache must be among the recommendations, otherwise hiding caches would change
    // nothing and the second check would prove nothing.
    ASSERT_GT(all, withoutCaches);
    EXPECT_EQ(view.tabButton(MainView::SidebarTab::recommendations)->text(),
              QString("Recommendations (%1)").arg(all));
    // The title must follow the model at once, with no event loop in between. If nothing is left,
    // the number is dropped rather than shown as 0.
    model.setShowsCacheRecommendations(false);
    EXPECT_EQ(view.tabButton(MainView::SidebarTab::recommendations)->text(),
              withoutCaches ? QString("Recommendations (%1)").arg(withoutCaches)
                            : QString("Recommendations"));
    // Lets background work finish while the view, the model and the folder still exist.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace quill
