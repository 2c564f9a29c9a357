#include "App/MainWindow/ZoomPathBar.h"

#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Widgets/Support.h"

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

} // namespace
} // namespace quill
