/*
 * Checks the list of file types beside the treemap: which types it shows, in what order and with
 * what texts and colours, and how its selection and the model's highlighted type follow each
 * other. The tests build a scan in memory, put a legend on its model and read the rows back
 * through the item roles. Changes go in by clicking the legend, by setting the highlight on the
 * model or by removing files from the scan.
 */
#include "App/MainWindow/FileTypeLegend.h"

#include "App/MainWindow/tests/FileOutlineFixture.h"
#include "App/Widgets/Support.h"
#include "Treemap/TreemapStyle.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// `count` file types, the first the largest: t0 files are the biggest, then t1...; plus files
// without an extension.
FileTree typesTree(int count) {
    // One file per extension, each 100 bytes smaller than the one before, so the order of the
    // types is fixed. README with 10 bytes is last and adds the type without an extension.
    std::vector<TestNode> files;
    for (int i = 0; i < count; ++i)
        files.push_back(file("f." + std::string("t") + std::to_string(i), 1'000'000 - i * 100));
    files.push_back(file("README", 10));
    return makeTree(outlineRoot, {dir("all", std::move(files))});
}

// Collects one role from top to bottom, so a single comparison covers the texts, their order and
// the number of rows.
QStringList column(const FileTypeLegend& legend, int role) {
    QStringList values;
    for (int row = 0; row < legend.list()->count(); ++row)
        values << legend.list()->item(row)->data(role).toString();
    return values;
}

class FileTypeLegendTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
};

TEST_F(FileTypeLegendTest, ShowsAtMostTheHundredLargestTypesInTreemapColours) {
    // With README these make 8 and 251 types, one count below the row limit and one above it.
    for (int count : {7, 250}) {
        SCOPED_TRACE(count);
        OutlineScan scan(typesTree(count));
        FileTypeLegend legend(scan.model.get());
        const auto& types = scan.model->fileTypes()->types;
        const int rows = std::min<int>(types.size(), FileTypeLegend::maximumRows);
        ASSERT_EQ(legend.list()->count(), rows);
        for (int row = 0; row < rows; ++row) {
            QListWidgetItem* item = legend.list()->item(row);
            EXPECT_EQ(item->data(FileTypeLegend::TypeIDRole).toLongLong(), types[row].id);
            EXPECT_EQ(item->data(FileTypeLegend::SizeRole).toString(),
                      formatByteCount(types[row].allocatedSize));
        }
    }
    // Indexes 0 to 11 take the palette's colours; 12 and 13 are past its end and give the same
    // grey.
    for (int64_t index = 0; index < 14; ++index) {
        const QColor color = typeColor(index);
        const RGB expected = index < 12 ? TreemapColors::palette[index] : RGB(0.62f, 0.62f, 0.62f);
        // The tolerance just covers rounding to an 8-bit channel, which is at most 1/510 or about
        // 0.00196.
        EXPECT_NEAR(color.redF(), expected.red, 0.002) << index;
        EXPECT_NEAR(color.greenF(), expected.green, 0.002) << index;
        EXPECT_NEAR(color.blueF(), expected.blue, 0.002) << index;
    }
    // The grey holds for any later index tried here, so types far down the list need no palette
    // entry.
    EXPECT_EQ(typeColor(99), typeColor(12));
}

TEST_F(FileTypeLegendTest, ExtensionsNamesAndCounts) {
    struct Case {
        QString extension;
        QString name;
    };
    // An extension without a known description is put in capitals, followed by "file".
    const Case cases[] = {{"", "No extension"}, {"zzq", "ZZQ file"}};
    for (const Case& c : cases)
        EXPECT_EQ(typeName(c.extension), c.name);
    EXPECT_FALSE(typeName("png").isEmpty());
    EXPECT_NE(typeName("png"), "PNG file") << "a known type has the registry's description";

    // The 12,345 files of one byte outweigh the single file of 5 bytes, so the order depends on
    // the total per type and not on the size of one file.
    std::vector<TestNode> many;
    for (int i = 0; i < 12345; ++i)
        many.push_back(file("n" + std::to_string(i) + ".zzq", 1));
    many.push_back(file("plain", 5));
    OutlineScan scan(makeTree(outlineRoot, {dir("many", std::move(many))}));
    FileTypeLegend legend(scan.model.get());
    EXPECT_EQ(column(legend, FileTypeLegend::ExtensionRole), (QStringList{".zzq", "—"}));
    EXPECT_EQ(column(legend, FileTypeLegend::NameRole), (QStringList{"ZZQ file", "No extension"}));
    EXPECT_EQ(column(legend, FileTypeLegend::CountRole), (QStringList{"12,345", "1"}));
}

TEST_F(FileTypeLegendTest, ChoosingARowHighlightsItsTypeUntilCleared) {
    OutlineScan scan(typesTree(5));
    FileTypeLegend legend(scan.model.get());
    legend.show();
    EXPECT_TRUE(legend.clearButton()->isHidden());
    QListWidget* list = legend.list();
    // Taken while the clear button is hidden, for comparison once it has appeared.
    const int listTop = list->geometry().top();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(scan.model->highlightedType(), list->item(2)->data(FileTypeLegend::TypeIDRole).toLongLong());
    EXPECT_FALSE(legend.clearButton()->isHidden());
    // A layout change takes effect when events are processed; without this the old position would
    // be read and the check would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(list->geometry().top(), listTop) << "the list stays where it was as the button appears";
    QTest::mouseClick(legend.clearButton(), Qt::LeftButton);
    EXPECT_EQ(scan.model->highlightedType(), std::nullopt);
    EXPECT_TRUE(legend.clearButton()->isHidden());
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Goes the other way, from the model to the list. The type with id 1 is in row 1 here.
    scan.model->setHighlightedType(1);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->item(1)) << "a highlight set elsewhere is shown";
}

TEST_F(FileTypeLegendTest, RemovedFilesLeaveTheLegend) {
    OutlineScan scan(makeTree(outlineRoot, {dir("keep", {file("a.png", 5000), file("b.txt", 3000)}),
                                            dir("drop", {file("c.zzq", 9000), file("d.zzq", 8000)})}));
    FileTypeLegend legend(scan.model.get());
    ASSERT_EQ(column(legend, FileTypeLegend::ExtensionRole), (QStringList{".zzq", ".png", ".txt"}));
    // Sets a highlight before the removal, so that finding none afterwards is a real change.
    scan.model->setHighlightedType(0);
    scan.remove({"drop"});
    // The .zzq files lead with 17,000 bytes until they go. The legend may catch up later than
    // remove() returns, so the test waits for the two remaining rows.
    ASSERT_TRUE(waitUntil([&] { return column(legend, FileTypeLegend::ExtensionRole).size() == 2; }));
    EXPECT_EQ(column(legend, FileTypeLegend::ExtensionRole), (QStringList{".png", ".txt"}));
    EXPECT_EQ(scan.model->highlightedType(), std::nullopt);
    EXPECT_TRUE(legend.list()->selectedItems().isEmpty());
}

} // namespace
} // namespace quill
