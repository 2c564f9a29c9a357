/*
 * Drives a real outline widget over small scans and checks its rows, sorting, selection, cell
 * texts, badges, mouse and key handling and painted share bars. The fixture resets the settings,
 * then show() builds a scan and a view on that scan's model, so a test calls show() before it uses
 * tree() or outline(). Actions enter through the shared model, as with select(), or as events sent
 * to the widgets, and the effect is often read on the opposite side. The test of findings builds
 * its own model and view, because it needs a scan that has also been analysed.
 */
#include "App/MainWindow/FileOutlineView.h"

#include "App/MainWindow/tests/FileOutlineFixture.h"
#include "App/Model/Settings.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "ScanCore/testing/TempFolder.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// A tall tree: folder "many" holds 300 files, so the outline scrolls.
FileTree tallTree() {
    // Sizes run from 1000 for f0 to 1299 for f299, so the last file made is the largest and comes
    // first in the default order.
    std::vector<TestNode> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(file("f" + std::to_string(i), 1000 + i));
    // "many" adds up to 344,850 bytes and sorts first by size, which puts the 50 bytes of "c"
    // below all its rows once it is expanded. By name "c" comes before "many", so changing the
    // sort moves the selected deep.txt a long way.
    return makeTree(outlineRoot, {dir("many", std::move(many)), dir("c", {dir("d", {file("deep.txt", 50)})}),
                                  file("gone.bin", 10), file("other.bin", 5)});
}

// Holds one scan and one view on its model. The helpers name nodes by their path relative to the
// scan's root, so tests never deal in node numbers other than 0, the root.
class FileOutlineViewTest : public ::testing::Test {
  protected:
    // Column widths are stored and outlive a view, so leftovers from one test could change the
    // layout the next one measures.
    void SetUp() override { resetSettings(); }

    // Takes the tree by value and moves it into the scan. A second call replaces both scan and
    // view, so references, indexes and header pointers from before it must not be used again.
    void show(FileTree tree = outlineTree()) {
        scan = std::make_unique<OutlineScan>(std::move(tree));
        view = std::make_unique<FileOutlineView>(scan->model.get());
        view->resize(700, 300);
        view->show();
        // Lets the pending show and layout events run, because tests read rectangles and section
        // widths straight after this.
        QApplication::processEvents();
    }
    // Dereferences the view, so it needs an earlier show().
    FileOutlineTree& tree() const { return *view->tree(); }
    FileOutlineModel& outline() const { return *view->outlineModel(); }
    // Goes from path to node to index. Column 0 is the name column. The result is invalid when the
    // outline has no row for the node, for example after its removal.
    QModelIndex indexOf(const std::string& relative, int column = 0) const {
        return outline().indexForNode(scan->at(relative), column);
    }
    // The point is in viewport coordinates, so clicks must be sent to tree().viewport() and not to
    // the tree itself. The row has to be under expanded parents, otherwise Qt gives an invalid
    // rectangle.
    QPoint centerOf(const QModelIndex& index) const { return tree().visualRect(index).center(); }

    // Declared before the view so that at teardown the view, which was given a pointer to this
    // scan's model, is destroyed first.
    std::unique_ptr<OutlineScan> scan;
    std::unique_ptr<FileOutlineView> view;
};

TEST_F(FileOutlineViewTest, AScanShowsTheRootExpandedWithItsChildrenLargestFirst) {
    show();
    // The scan's root is itself a row, the single top-level one. Its children are what rowNames()
    // lists for node 0.
    const QModelIndex root = outline().index(0, 0);
    EXPECT_TRUE(tree().isExpanded(root));
    EXPECT_EQ(root.data().toString(), "quill-outline") << "the display name, not the path";
    // Equal sizes (the empty folder and the other item) come in reverse tree order.
    EXPECT_EQ(rowNames(outline(), 0), (QStringList{"a.bin", "b", "c", "link", "fifo", "empty"}));
    EXPECT_EQ(tree().header()->sortIndicatorSection(), FileOutlineModel::sizeColumn);
    EXPECT_EQ(tree().header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A new scan collapses everything but the root and keeps the sort.
    tree().expand(indexOf("c"));
    outline().sort(FileOutlineModel::nameColumn, Qt::AscendingOrder);
    // The same tree is applied again, so a difference in the rows can come from the outline's own
    // state and not from new data.
    scan->apply(outlineTree());
    QApplication::processEvents();
    EXPECT_TRUE(tree().isExpanded(outline().index(0, 0)));
    EXPECT_FALSE(tree().isExpanded(indexOf("c")));
    EXPECT_EQ(rowNames(outline(), 0).front(), "a.bin");
    // a.bin comes first by size as well as by name, so it is the sort column that shows the order
    // was kept.
    EXPECT_EQ(outline().sortColumn(), FileOutlineModel::nameColumn);
}

// The name column takes what the other columns leave: after a restore of stored widths, on every
// resize, and when the vertical scroll bar comes; the list never scrolls sideways at the default
// sidebar width, and the other columns keep their stored widths.
TEST_F(FileOutlineViewTest, TheNameColumnFillsTheWidthTheOthersLeave) {
    {
        // This scan and view live in their own block, so they are gone before show() makes the
        // view that has to restore the widths.
        OutlineScan first;
        FileOutlineView stored(first.model.get());
        // The 200 stored here is not expected to hold: the name column is recomputed from the
        // space that is left, while the 70 of the size column must survive.
        stored.tree()->header()->resizeSection(FileOutlineModel::nameColumn, 200);
        stored.tree()->header()->resizeSection(FileOutlineModel::sizeColumn, 70);
    }
    show();
    QHeaderView* header = tree().header();
    // Starts at column 1 to leave out the name column, and sums anew on each call so that the
    // expectation follows the header as it is after a resize.
    auto othersWidth = [&] {
        int others = 0;
        for (int column = 1; column < FileOutlineModel::columnTotal; ++column)
            others += header->sectionSize(column);
        return others;
    };
    EXPECT_EQ(header->sectionSize(FileOutlineModel::sizeColumn), 70) << "a stored width holds";
    // Each width is tried twice, at height 120 and at height 600. The viewport's width already
    // excludes a scroll bar that takes up room, so the same equation must hold in both states.
    for (int width : {700, 560, 460}) {
        SCOPED_TRACE(width);
        view->resize(width, 120); // short: the vertical scroll bar shows
        QApplication::processEvents();
        EXPECT_EQ(header->sectionSize(FileOutlineModel::nameColumn),
                  tree().viewport()->width() - othersWidth());
        // A maximum of 0 means there is nothing to scroll to: the columns together are no wider
        // than the viewport.
        EXPECT_EQ(tree().horizontalScrollBar()->maximum(), 0);
        // The root and its six children fit in this height, so the name column has to take back
        // the room the vertical scroll bar needed.
        view->resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(header->sectionSize(FileOutlineModel::nameColumn),
                  tree().viewport()->width() - othersWidth());
    }
}

TEST_F(FileOutlineViewTest, HeaderClicksSortNameAscendingOthersDescendingThenReverse) {
    show();
    QHeaderView* header = tree().header();
    const auto click = [&](int column) {
        // Aims at the middle of the section, because a press near its edge would start a column
        // resize instead of a sort. The viewport position also allows for a scrolled header.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    struct Step {
        int column;
        Qt::SortOrder order;
    };
    // The outline starts sorted by size, so the first step is a change of column. A new column
    // starts in its own default order and a second click on it reverses that; the last step
    // returns to size and must start descending again.
    const Step steps[] = {{FileOutlineModel::nameColumn, Qt::AscendingOrder},
                          {FileOutlineModel::nameColumn, Qt::DescendingOrder},
                          {FileOutlineModel::modifiedColumn, Qt::DescendingOrder},
                          {FileOutlineModel::modifiedColumn, Qt::AscendingOrder},
                          {FileOutlineModel::itemsColumn, Qt::DescendingOrder},
                          {FileOutlineModel::shareColumn, Qt::DescendingOrder},
                          {FileOutlineModel::sizeColumn, Qt::DescendingOrder}};
    for (const Step& step : steps) {
        click(step.column);
        EXPECT_EQ(outline().sortColumn(), step.column);
        EXPECT_EQ(outline().sortOrder(), step.order) << "column " << step.column;
    }
    // Name was left descending by the second step, yet it starts ascending here: a column does not
    // remember its last order. Folders and files are mixed in the result.
    click(FileOutlineModel::nameColumn);
    EXPECT_EQ(rowNames(outline(), 0), (QStringList{"a.bin", "b", "c", "empty", "fifo", "link"}));
}

TEST_F(FileOutlineViewTest, SortAndRemovalKeepExpandedRowsSelectionAndScrollPosition) {
    show(tallTree());
    // A low view makes sure that the 300 rows give the scroll bar a range.
    view->resize(500, 200);
    // Selecting the file also opens "c" and "c/d", whose expansion is checked after the removal
    // and the sort.
    scan->model->select(scan->at("c/d/deep.txt"));
    tree().expand(indexOf("many"));
    QApplication::processEvents();
    // A persistent index follows its row when rows are removed or moved. A plain QModelIndex kept
    // across those steps would no longer be valid.
    const QPersistentModelIndex many(indexOf("many"));
    tree().verticalScrollBar()->setValue(40);
    // Read back because the bar clamps values to its range. If it had stayed at 0, the comparison
    // after the removal would hold without proving anything.
    const int scrolled = tree().verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // Takes away one row beside the folder and the largest and smallest files inside it, so 298 of
    // the 300 remain.
    scan->remove({"gone.bin", "many/f299", "many/f0"});
    // The path still leads to a node after the removal; what has gone is the node's row in the
    // outline.
    EXPECT_FALSE(outline().indexForNode(scan->at("gone.bin")).isValid());
    EXPECT_EQ(outline().rowCount(many), 298);
    EXPECT_TRUE(tree().isExpanded(many));
    EXPECT_TRUE(tree().isExpanded(indexOf("c/d")));
    EXPECT_EQ(view->selectedNode(), scan->at("c/d/deep.txt"));
    EXPECT_EQ(tree().verticalScrollBar()->value(), scrolled) << "a removal leaves the scroll position";
    // f299 with 1299 bytes is gone, so f298 with 1298 bytes leads.
    EXPECT_EQ(rowNames(outline(), scan->at("many")).front(), "f298");

    outline().sort(FileOutlineModel::nameColumn, Qt::AscendingOrder);
    EXPECT_TRUE(tree().isExpanded(many));
    EXPECT_TRUE(tree().isExpanded(indexOf("c")));
    EXPECT_EQ(view->selectedNode(), scan->at("c/d/deep.txt"));
    EXPECT_EQ(scan->model->selection(), scan->at("c/d/deep.txt")) << "sorting never changes the model";
    // deep.txt is now the fourth row, after the root, "c" and "d". Before the sort it lay below
    // the 298 rows of "many".
    const QRect selectedRect = tree().visualRect(indexOf("c/d/deep.txt"));
    EXPECT_TRUE(tree().viewport()->rect().contains(selectedRect.center()))
        << "the selection is scrolled into view";
    // Numbers in names compare by value. A plain text order would give f1, f10, f100. f0 is
    // missing because it was removed above.
    EXPECT_EQ(rowNames(outline(), scan->at("many")).mid(0, 3), (QStringList{"f1", "f2", "f3"}));
}

TEST_F(FileOutlineViewTest, SelectionFollowsTheModelAndGoesBackToIt) {
    show();
    // The extra height leaves blank space under the rows, which the click that clears the
    // selection needs.
    view->resize(700, 600);
    QApplication::processEvents();
    // Model to outline: every ancestor opens and the row is selected and shown.
    scan->model->select(scan->at("c/d/deep.txt"));
    EXPECT_TRUE(tree().isExpanded(indexOf("c")));
    EXPECT_TRUE(tree().isExpanded(indexOf("c/d")));
    EXPECT_EQ(view->selectedNode(), scan->at("c/d/deep.txt"));
    const int scroll = tree().verticalScrollBar()->value();
    // Selecting the node that is already selected must not move the list.
    scan->model->select(scan->at("c/d/deep.txt"));
    EXPECT_EQ(tree().verticalScrollBar()->value(), scroll);

    // Outline to model: a click selects, a click below the rows clears.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centerOf(indexOf("a.bin")));
    EXPECT_EQ(scan->model->selection(), scan->at("a.bin"));
    const QPoint below(40, tree().viewport()->height() - 5);
    // Guards the click below: if the point hit a row, that row would be selected and the test
    // would check the wrong thing.
    ASSERT_FALSE(tree().indexAt(below).isValid());
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(scan->model->selection(), std::nullopt);

    scan->model->select(scan->at("b"));
    EXPECT_EQ(view->selectedNode(), scan->at("b"));
    scan->model->select(std::nullopt);
    EXPECT_EQ(view->selectedNode(), std::nullopt);
}

TEST_F(FileOutlineViewTest, LargeFoldersLoadOnAWorkerAndTheSelectionWaitsForThem) {
    // With a threshold this low even the small test folders are sorted on a worker, so the row of
    // deep.txt need not exist yet when select() returns.
    FileOutlineModel::setBackgroundSortThreshold(2);
    show();
    scan->model->select(scan->at("c/d/deep.txt"));
    // The selection arrives once the folders on the way have loaded, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return view->selectedNode() == scan->at("c/d/deep.txt"); }));
    EXPECT_TRUE(tree().isExpanded(indexOf("c")));
    // The threshold is static and shared by the outlines of the whole process, so leaving it at 2
    // would carry over into later tests.
    FileOutlineModel::setBackgroundSortThreshold(20'000);
}

TEST_F(FileOutlineViewTest, CellsShowNumbersDatesAndSharesByKind) {
    show();
    // Opens "b", so that its children have rows and the lookups of b/alpha and b/file10 give valid
    // indexes.
    scan->model->select(scan->at("b/alpha"));
    struct Case {
        std::string node;
        QString files;
        bool hasDate;
        QString share;
    };
    // Files count at any depth and folders do not: the root's 9 are the 4 in "b", c/c.txt,
    // c/d/deep.txt, a.bin, link and fifo. Things that are not folders have a blank count, while an
    // empty folder shows 0.
    const Case cases[] = {
        {"", "9", false, "100.0 %"}, // the root's date is unknown: blank
        {"b", "4", true, "41.7 %"},   {"empty", "0", true, "0.0 %"}, {"a.bin", "", true, "53.6 %"},
        {"link", "", false, "0.6 %"}, {"fifo", "", false, "0.0 %"},  {"b/alpha", "", false, "28.6 %"},
    };
    // The shares below rest on this total: a.bin has 900 of 1680 bytes, which is 53.57 % and shows
    // as 53.6 %.
    ASSERT_EQ(scan->model->tree()->allocatedSize(0), 1680u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const QModelIndex index = c.node.empty() ? outline().index(0, 0) : indexOf(c.node);
        ASSERT_TRUE(index.isValid());
        // The cells of one node share a row, so one index is enough to reach all its columns.
        const auto cell = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        EXPECT_EQ(cell(FileOutlineModel::itemsColumn), c.files);
        EXPECT_EQ(cell(FileOutlineModel::modifiedColumn).isEmpty(), !c.hasDate)
            << "never 1970 for an unknown date";
        EXPECT_EQ(cell(FileOutlineModel::shareColumn), c.share);
        EXPECT_EQ(cell(FileOutlineModel::sizeColumn),
                  formatByteCount(scan->model->tree()->allocatedSize(outline().nodeOf(index))));
    }
    // This date is known although it lies just 50 minutes after the start of 1970, so it must not
    // be taken for an unknown one. The expected text uses the local time zone and the default
    // locale.
    EXPECT_EQ(indexOf("b/file10").siblingAtColumn(FileOutlineModel::modifiedColumn).data().toString(),
              QLocale().toString(QDateTime::fromSecsSinceEpoch(3000).date(), QLocale::ShortFormat));
}

TEST_F(FileOutlineViewTest, GroupedFileCountsAndZeroSizedParents) {
    // The number of files is large enough to need a group separator, and their sizes of 0 leave
    // the shares without a usable divisor.
    std::vector<TestNode> files;
    for (int i = 0; i < 1234; ++i)
        files.push_back(file("f" + std::to_string(i), 0));
    show(makeTree(outlineRoot, {dir("zero", std::move(files))}));
    EXPECT_EQ(indexOf("zero", FileOutlineModel::itemsColumn).data().toString(), "1,234");
    // A root normally shows 100.0 %. With 0 bytes in total there is nothing to divide by, and the
    // cell shows zero.
    EXPECT_EQ(outline().index(0, FileOutlineModel::shareColumn).data().toString(), "0.0 %")
        << "a root of size 0";
    // "zero" is still collapsed, so its children are loaded explicitly to make the lookup of f7
    // give a valid index.
    outline().loadFolder(scan->at("zero"));
    EXPECT_EQ(indexOf("zero/f7", FileOutlineModel::shareColumn).data().toString(), "0.0 %");
}

TEST_F(FileOutlineViewTest, NameCellsColourAndExplainScanFlags) {
    show(flaggedTree());
    struct Case {
        std::string node;
        QColor color; // invalid: the text colour
        QString toolTip;
    };
    // Mount points and skipped items share this colour, but a skipped item has no tooltip.
    const QColor secondary = foregroundColor(Foreground::secondary);
    const Case cases[] = {
        {"locked", namedColor(NamedColor::orange), scan->model->unreadableExplanation()},
        {"mnt", secondary, "Another volume is mounted here; it is not included"},
        {"skipped", secondary, ""},
        {"plain", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const QModelIndex index = indexOf(c.node);
        ASSERT_TRUE(index.isValid());
        // When the role has no data, value<QColor>() gives an invalid colour, which equals the
        // empty one in the case for "plain".
        EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), c.color);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.toolTip);
    }
}

TEST_F(FileOutlineViewTest, NameCellsShowCleanUpAndFindings) {
    freshSettings();
    FixtureHome fixture;
    auto model = makeModel(fixture);
    // Findings come from the analysis, so without this step the badges checked below would have
    // nothing to show.
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    FileOutlineView view(model.get());
    FileOutlineModel& outline = *view.outlineModel();
    // Selects the node first because that opens its ancestors and so gives it a row. Each call
    // therefore changes the model's selection.
    const auto index = [&](const std::string& relative) {
        const NodeId node = nodeAt(*model, fixture.path(relative));
        model->select(node);
        return outline.indexForNode(node);
    };

    const QModelIndex plain = index("work/native");
    EXPECT_FALSE(plain.data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(plain.data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(plain.data(FileOutlineModel::BadgeSymbolRole).toString(), "");

    // A recommended finding: the light bulb; its contents get no badge.
    const QModelIndex modules = index("work/app1/node_modules");
    EXPECT_EQ(modules.data(FileOutlineModel::BadgeSymbolRole).toString(), "lightbulb.fill");
    EXPECT_TRUE(modules.data(FileOutlineModel::BadgeToolTipRole)
                    .toString()
                    .endsWith(": could be cleaned up – see the inspector"));
    EXPECT_EQ(index("work/app1/node_modules/left-pad").data(FileOutlineModel::BadgeSymbolRole).toString(),
              "");

    // A cache while cache recommendations are hidden: the info badge with title and summary.
    const QModelIndex pip = index(".cache/pip");
    ASSERT_EQ(pip.data(FileOutlineModel::BadgeSymbolRole).toString(), "lightbulb.fill");
    // The index from before the switch is read again after it: the badge changes in place and the
    // row stays where it is.
    model->setShowsCacheRecommendations(false);
    EXPECT_EQ(pip.data(FileOutlineModel::BadgeSymbolRole).toString(), "info.circle");
    const Finding* finding = model->knowledge()->finding(outline.nodeOf(pip));
    ASSERT_TRUE(finding);
    EXPECT_EQ(pip.data(FileOutlineModel::BadgeToolTipRole).toString(),
              QString::fromStdString(finding->title() + ": " + finding->summary()));

    // The Clean Up list strikes through the item and everything below it, findings or not.
    model->addToBasket({nodeAt(*model, fixture.path("work/app1"))});
    // app1 alone was added. The trash badge also replaces the light bulb that node_modules showed
    // before, and package.json gets it through its parent.
    for (const char* relative : {"work/app1", "work/app1/node_modules", "work/app1/package.json"}) {
        SCOPED_TRACE(relative);
        const QModelIndex row = index(relative);
        EXPECT_TRUE(row.data(FileOutlineModel::InCleanupRole).toBool());
        EXPECT_TRUE(row.data(Qt::FontRole).value<QFont>().strikeOut());
        EXPECT_EQ(row.data(FileOutlineModel::BadgeSymbolRole).toString(), "trash");
        EXPECT_EQ(row.data(FileOutlineModel::BadgeToolTipRole).toString(), "In Clean Up");
    }
    EXPECT_FALSE(index("work/app2").data(FileOutlineModel::InCleanupRole).toBool());
}

TEST_F(FileOutlineViewTest, SpaceDoubleClickAndRightClick) {
    show();
    scan->model->select(scan->at("a.bin"));
    // Each pass opens and closes the preview, so the next modifier starts from a closed one.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::AltModifier)}) {
        QTest::keyClick(&tree(), Qt::Key_Space, modifiers);
        EXPECT_TRUE(scan->model->previewPath()) << "Space opens the preview";
        QTest::keyClick(&tree(), Qt::Key_Space, modifiers);
        EXPECT_FALSE(scan->model->previewPath()) << "and closes it";
    }

    // Double clicks: a file toggles its preview; a folder zooms when it can.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, centerOf(indexOf("a.bin")));
    EXPECT_TRUE(scan->model->previewPath());
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, centerOf(indexOf("a.bin")));
    EXPECT_FALSE(scan->model->previewPath());
    // An empty folder has nothing to zoom into, so the treemap stays at node 0.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, centerOf(indexOf("empty")));
    EXPECT_EQ(scan->model->treemapRoot(), 0);
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, centerOf(indexOf("b")));
    EXPECT_EQ(scan->model->treemapRoot(), scan->at("b"));

    // A right click below the rows: no menu, the selection stays.
    scan->model->select(scan->at("a.bin"));
    // Sends the context menu event itself, since a right click made with QTest does not produce
    // one. The menu is found as a child of the tree, so the check for no menu has to come before
    // the click that opens one.
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree().viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree().viewport(), &event);
        return tree().findChild<QMenu*>();
    };
    // "empty" has the same size as fifo and is listed below it, so the 40 pixels added here have
    // to clear one more row.
    const QRect last = tree().visualRect(indexOf("fifo"));
    EXPECT_EQ(rightClick(QPoint(20, last.bottom() + 40)), nullptr);
    EXPECT_EQ(scan->model->selection(), scan->at("a.bin"));
    QMenu* menu = rightClick(centerOf(indexOf("c")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(scan->model->selection(), scan->at("c")) << "the row is selected before the menu opens";
    EXPECT_EQ(view->selectedNode(), scan->at("c"));
    EXPECT_EQ(menu->actions().front()->text(), "Open in File Manager");
    // Closes the popup so that it does not stay open past the test.
    menu->close();
}

// The share bar: track and fill read back from the painted outline.
TEST_F(FileOutlineViewTest, ShareBarFillsItsPartOfTheTrack) {
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        // The sizes add up to 1000, which gives shares of exactly 0.5 and 0.25.
        show(makeTree(outlineRoot, {file("half", 500), file("quarter", 250), file("rest", 250)}));
        // Wide enough for a track beside the text; a narrow column has none, as the last check
        // shows.
        tree().header()->resizeSection(FileOutlineModel::shareColumn, 160);
        QApplication::processEvents();
        const QImage shot = tree().viewport()->grab().toImage();
        // The grabbed image is in device pixels while the rectangles are in logical ones, so each
        // position is multiplied by this ratio.
        const qreal ratio = shot.devicePixelRatio();
        const QFontMetricsF metrics(tree().font());
        const QColor fill = FileOutlineDelegate::shareFillColor(tree().palette());
        for (const char* name : {"half", "quarter"}) {
            SCOPED_TRACE(name);
            const QModelIndex index = indexOf(name, FileOutlineModel::shareColumn);
            // Asks the delegate for the track's rectangle, so the samples follow its layout and
            // not numbers copied into the test.
            const QRectF bar = FileOutlineDelegate::shareTrack(tree().visualRect(index), metrics);
            const double share = index.data(FileOutlineModel::ShareRole).toDouble();
            // Maps a fraction of the track, 0 at the left end and 1 at the right, to the pixel on
            // its horizontal middle line.
            const auto pixel = [&](double fraction) {
                return shot.pixelColor(QPoint(int((bar.left() + bar.width() * fraction) * ratio),
                                              int(bar.center().y() * ratio)));
            };
            // Adds up the differences of the three channels and accepts a sum below 40, so slight
            // blending does not fail the check.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                           std::abs(a.blue() - b.blue()) <
                       40;
            };
            // Samples the middle of the filled part: 0.25 of the track for "half" and 0.125 for
            // "quarter".
            EXPECT_TRUE(near(pixel(share * 0.5), fill)) << pixel(share * 0.5).name().toStdString();
            // Samples the middle of what is left: 0.75 of the track for "half" and 0.625 for
            // "quarter".
            const QColor rest = pixel(share + (1 - share) * 0.5);
            const QColor outside =
                shot.pixelColor(QPoint(int((bar.right() + 4) * ratio), int(bar.center().y() * ratio)));
            EXPECT_FALSE(near(rest, fill)) << "the rest of the track is not filled";
            EXPECT_NE(rest, outside) << "the track is drawn";
        }
        // With a narrow column only the text is drawn.
        EXPECT_EQ(FileOutlineDelegate::shareTrack(QRectF(0, 0, 40, 18), metrics).width(), 0);
    }
    // The look belongs to the whole application, so the dark one from the last pass would
    // otherwise stay on for later tests.
    applyAppearance(AppAppearance::light);
}

} // namespace
} // namespace quill
