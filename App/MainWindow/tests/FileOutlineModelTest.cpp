#include "App/MainWindow/FileOutlineModel.h"

#include "App/MainWindow/FileOutlineView.h"
#include "App/MainWindow/tests/FileOutlineFixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Column = FileOutlineModel::Column;

TEST(FileOutlineModel, StaysConsistentThroughLoadsSortsRemovalsAndNewScans) {
    for (int64_t threshold : {int64_t(20'000), int64_t(1)}) {
        SCOPED_TRACE(threshold == 1 ? "sorted on workers" : "sorted in place");
        FileOutlineModel::setBackgroundSortThreshold(threshold);
        OutlineScan scan;
        FileOutlineView view(scan.model.get());
        FileOutlineModel& outline = *view.outlineModel();
        QAbstractItemModelTester tester(&outline, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const auto settle = [&] { return waitUntil([&] { return !outline.isSorting(); }); };
        ASSERT_TRUE(settle());
        for (const char* folder : {"b", "c", "c/d"}) {
            outline.loadFolder(scan.at(folder));
            ASSERT_TRUE(settle());
        }
        for (int column = 0; column < FileOutlineModel::columnTotal; ++column)
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                outline.sort(column, order);
                ASSERT_TRUE(settle());
            }
        scan.remove({"b/file1", "c/d"});
        ASSERT_TRUE(settle());
        EXPECT_EQ(rowNames(outline, scan.at("c")), QStringList{"c.txt"});
        scan.remove({"b"});
        ASSERT_TRUE(settle());
        EXPECT_FALSE(outline.isFolderLoaded(scan.at("b")));
        scan.apply(outlineTree());
        ASSERT_TRUE(settle());
        scan.model->goToStart();
        EXPECT_EQ(outline.rowCount(), 0);
    }
    FileOutlineModel::setBackgroundSortThreshold(20'000);
}

TEST(FileOutlineModel, SortsEveryColumnWithTiesInTreeOrderAscendingAndReversedDescending) {
    struct Case {
        Column column;
        Qt::SortOrder order;
        QStringList names;
    };
    const QStringList byName{"alpha", "file1", "File2", "file10"};
    const QStringList bySize{"file10", "File2", "alpha", "file1"}; // equal sizes keep tree order
    const QStringList byDate{"alpha", "File2", "file1", "file10"};
    const QStringList treeOrder{"file10", "File2", "file1", "alpha"}; // files count one each
    const auto reversed = [](QStringList list) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    const Case cases[] = {
        {FileOutlineModel::nameColumn, Qt::AscendingOrder, byName},
        {FileOutlineModel::nameColumn, Qt::DescendingOrder, reversed(byName)},
        {FileOutlineModel::sizeColumn, Qt::AscendingOrder, bySize},
        {FileOutlineModel::sizeColumn, Qt::DescendingOrder, reversed(bySize)},
        {FileOutlineModel::shareColumn, Qt::AscendingOrder, bySize},
        {FileOutlineModel::shareColumn, Qt::DescendingOrder, reversed(bySize)},
        {FileOutlineModel::itemsColumn, Qt::AscendingOrder, treeOrder},
        {FileOutlineModel::itemsColumn, Qt::DescendingOrder, reversed(treeOrder)},
        {FileOutlineModel::modifiedColumn, Qt::AscendingOrder, byDate},
        {FileOutlineModel::modifiedColumn, Qt::DescendingOrder, reversed(byDate)},
    };
    for (int64_t threshold : {int64_t(20'000), int64_t(1)}) {
        FileOutlineModel::setBackgroundSortThreshold(threshold);
        OutlineScan scan;
        FileOutlineModel outline(scan.model.get());
        for (NodeId folder : {NodeId(0), scan.at("b")}) {
            outline.loadFolder(folder);
            ASSERT_TRUE(waitUntil([&] { return outline.isFolderLoaded(folder); }));
        }
        EXPECT_EQ(rowNames(outline, scan.at("b")), reversed(bySize))
            << "size, largest first, before any click";
        // From every column to every other, so both the fresh sort and the reversal are met.
        for (const Case& from : cases)
            for (const Case& to : cases) {
                SCOPED_TRACE(QString("%1/%2 -> %3/%4, threshold %5")
                                 .arg(from.column)
                                 .arg(from.order)
                                 .arg(to.column)
                                 .arg(to.order)
                                 .arg(threshold)
                                 .toStdString());
                outline.sort(from.column, from.order);
                outline.sort(to.column, to.order);
                ASSERT_TRUE(waitUntil([&] { return !outline.isSorting(); }));
                EXPECT_EQ(rowNames(outline, scan.at("b")), to.names);
            }
    }
    FileOutlineModel::setBackgroundSortThreshold(20'000);
}

TEST(FileOutlineModel, ExpandabilityFollowsKindAndRemainingChildren) {
    OutlineScan scan;
    FileOutlineModel outline(scan.model.get());
    outline.loadFolder(0);
    struct Case {
        std::string node;
        bool expandable;
    };
    const Case cases[] = {{"b", true},      {"c", true},     {"empty", false},
                          {"a.bin", false}, {"link", false}, {"fifo", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const QModelIndex index = outline.indexForNode(scan.at(c.node));
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(outline.hasChildren(index), c.expandable);
        EXPECT_EQ(outline.flags(index).testFlag(Qt::ItemNeverHasChildren), !c.expandable);
    }
    outline.loadFolder(scan.at("c"));
    outline.loadFolder(scan.at("c/d"));
    scan.remove({"c/d/deep.txt"});
    EXPECT_FALSE(outline.hasChildren(outline.indexForNode(scan.at("c/d")))) << "no remaining children";
}

TEST(FileOutlineModel, OnlyTheRootIsTopLevelAndNothingIsSortedUntilShown) {
    OutlineScan scan;
    FileOutlineModel outline(scan.model.get());
    EXPECT_EQ(outline.rowCount(), 1);
    EXPECT_EQ(outline.nodeOf(outline.index(0, 0)), 0);
    EXPECT_EQ(outline.rowCount(outline.index(0, 0)), 0) << "rows come with the first showing";
    EXPECT_TRUE(outline.canFetchMore(outline.index(0, 0)));
    outline.fetchMore(outline.index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(outline.rowCount(outline.index(0, 0)), 6);
    EXPECT_FALSE(outline.isFolderLoaded(scan.at("b")));
    EXPECT_FALSE(outline.isFolderLoaded(scan.at("c")));
}

TEST(FileOutlineModel, ShareTextHasOneFractionDigitAndASpaceBeforeThePercentSign) {
    struct Case {
        double share;
        QString text;
    };
    const Case cases[] = {
        {0.4234, "42.3 %"}, {0.0, "0.0 %"}, {1.0, "100.0 %"}, {0.00049, "0.0 %"}, {0.9996, "100.0 %"}};
    for (const Case& c : cases)
        EXPECT_EQ(FileOutlineModel::shareText(c.share), c.text) << c.share;
}

} // namespace
} // namespace quill
