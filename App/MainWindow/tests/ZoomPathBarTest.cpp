#include "App/MainWindow/ZoomPathBar.h"

#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(ZoomPathBar, OneCrumbPerFolderDownToTheTreemapRoot) {
    resetSettings();
    ShownScan scan;
    ZoomPathBar bar(scan.model.get());
    bar.show();
    ASSERT_EQ(bar.crumbs().size(), 1u);
    EXPECT_EQ(bar.chevronCount(), 0);
    EXPECT_FALSE(bar.crumbs()[0]->isEnabled());
    EXPECT_EQ(bar.crumbs()[0]->text(), "quill-main");
    EXPECT_EQ(bar.sizeText(), formatByteCount(scan.tree().allocatedSize(0)));

    scan.model->setTreemapRoot(scan.at("docs/deep/deeper"));
    ASSERT_EQ(bar.crumbs().size(), 4u);
    EXPECT_EQ(bar.chevronCount(), 3);
    EXPECT_EQ(bar.crumbs()[3]->text(), "deeper");
    EXPECT_EQ(bar.sizeText(), formatByteCount(9'000));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(bar.crumbs()[i]->isEnabled()) << i;
    EXPECT_FALSE(bar.crumbs()[3]->isEnabled());
    QTest::mouseClick(bar.crumbs()[0], Qt::LeftButton);
    EXPECT_EQ(scan.model->treemapRoot(), 0);

    // A name with "&" shows it, never a mnemonic.
    scan.model->setTreemapRoot(scan.at("R&D"));
    ASSERT_EQ(bar.crumbs().size(), 2u);
    EXPECT_EQ(bar.crumbs()[1]->text(), "R&&D");
}

// Five levels deep in a narrow bar, the current crumb and the size are in view after a change
// of root, of width and of look; the first crumbs scroll away to the left, whole.
TEST(ZoomPathBar, TheEndOfALongPathStaysInView) {
    resetSettings();
    applyAppearance(AppAppearance::light);
    ShownScan scan(makeTree(
        "/tmp/quill-main",
        {dir("Tax & Receipts 2023",
             {dir("Scanned documents", {dir("Second quarter", {dir("Invoices from suppliers",
                                                                   {dir("Very long folder name",
                                                                        {file("x.pdf", 4'000)})})})})})}));
    ZoomPathBar bar(scan.model.get());
    bar.resize(420, bar.sizeHint().height());
    bar.show();
    auto inView = [&](QWidget* widget) {
        const QRect area = bar.viewport()->rect();
        const QRect shown(widget->mapTo(bar.viewport(), QPoint(0, 0)), widget->size());
        return area.contains(shown);
    };
    auto endInView = [&] {
        QApplication::processEvents();
        return !bar.crumbs().empty() && inView(bar.crumbs().back()) &&
               inView(bar.findChildren<QLabel*>().back());
    };
    scan.model->setTreemapRoot(scan.at("Tax & Receipts 2023/Scanned documents/Second quarter/Invoices from "
                                       "suppliers/Very long folder name"));
    ASSERT_EQ(bar.crumbs().size(), 6u);
    EXPECT_TRUE(waitUntil(endInView, std::chrono::seconds(2))) << "after a new root";
    EXPECT_FALSE(inView(bar.crumbs().front()))
        << "the path is wider than the bar: " << bar.widget()->width() << " in " << bar.viewport()->width();
    for (QToolButton* crumb : bar.crumbs())
        EXPECT_GE(crumb->width(), crumb->sizeHint().width()) << "names are never cut";
    bar.resize(300, bar.height());
    EXPECT_TRUE(waitUntil(endInView, std::chrono::seconds(2))) << "after a resize";
    applyAppearance(AppAppearance::dark);
    EXPECT_TRUE(waitUntil(endInView, std::chrono::seconds(2))) << "after a palette change";
    applyAppearance(AppAppearance::light);
}

} // namespace
} // namespace quill
