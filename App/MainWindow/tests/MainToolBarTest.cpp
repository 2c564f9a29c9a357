/*
 * Runs the tool bar against a model holding a small scanned tree, without the rest of the window.
 * The tests change the selection, the treemap root or the basket and read how the actions follow,
 * then trigger actions and read the effect from the model, the recorded desktop calls or local
 * variables. Each test resets the stored settings first and creates the scan before the bar, which
 * is given a raw pointer to its model.
 */
#include "App/MainWindow/MainToolBar.h"

#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Widgets/Support.h"

#include <QAction>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// One bar goes through all rows, so a state left over from the row before would show. The triggers
// afterwards build on one another: the deep file selected for zooming is still the one previewed.
TEST(MainToolBar, EnablingFollowsTheSelectionTheZoomAndTheCleanUpList) {
    resetSettings();
    ShownScan scan;
    bool fileTypes = false;
    int rescans = 0;
    // The lambdas capture locals by reference, so those are declared before the bar and outlive
    // it. The first reads the file types state, the second writes it.
    MainToolBar bar(
        scan.model.get(), [&] { return fileTypes; }, [&](bool on) { fileTypes = on; }, [&] { ++rescans; });
    bar.show();
    struct Case {
        const char* what;
        const char* selection; // nullptr: none
        const char* root;      // "": the scanned folder
        bool zoomOut, zoomIn, preview;
    };
    const Case cases[] = {
        {"a fresh result", nullptr, "", false, false, false},
        {"a file directly inside the root", "big.iso", "", false, false, true},
        {"a file deep inside a folder", "docs/deep/deeper/x.bin", "", false, true, true},
        {"zoomed into its folder", "docs/deep/deeper/x.bin", "docs", true, true, true},
        {"zoomed in without a selection", nullptr, "docs", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan.model->select(c.selection ? std::optional<NodeId>(scan.at(c.selection)) : std::nullopt);
        // Node 0 is the root of the scan, so an empty string undoes the zoom. With x.bin selected,
        // docs lies between the root and the file and Zoom In has somewhere to go; big.iso has no
        // folder in between.
        scan.model->setTreemapRoot(*c.root ? scan.at(c.root) : 0);
        EXPECT_EQ(bar.zoomOutAction()->isEnabled(), c.zoomOut);
        EXPECT_EQ(bar.zoomInAction()->isEnabled(), c.zoomIn);
        EXPECT_EQ(bar.previewAction()->isEnabled(), c.preview);
        EXPECT_EQ(bar.showInFileManagerAction()->isEnabled(), c.preview);
        EXPECT_TRUE(bar.inspectorAction()->isEnabled());
        EXPECT_TRUE(bar.startAction()->isEnabled());
        EXPECT_TRUE(bar.fileTypesAction()->isEnabled());
    }

    // Zoom In goes one level towards the selection; Zoom Out one level up.
    scan.model->select(scan.at("docs/deep/deeper/x.bin"));
    scan.model->setTreemapRoot(0);
    bar.zoomInAction()->trigger();
    EXPECT_EQ(scan.model->treemapRoot(), scan.at("docs"));
    bar.zoomOutAction()->trigger();
    EXPECT_EQ(scan.model->treemapRoot(), 0);
    bar.previewAction()->trigger();
    EXPECT_EQ(scan.model->previewPath(), scan.tree().bytePath(scan.at("docs/deep/deeper/x.bin")));
    bar.showInFileManagerAction()->trigger();
    // Ends the test if nothing was recorded, before back() reads from an empty list.
    ASSERT_FALSE(scan.desktop->calls.empty());
    EXPECT_EQ(scan.desktop->calls.back().what, "showItems");
    bar.inspectorAction()->trigger(); // shown by the selection, so this closes it
    EXPECT_FALSE(scan.model->showInspector());
    EXPECT_TRUE(scan.model->inspectorClosedByUser());
    EXPECT_FALSE(bar.inspectorAction()->isChecked());
    bar.fileTypesAction()->trigger();
    EXPECT_TRUE(fileTypes);
    bar.rescanAction()->trigger();
    EXPECT_EQ(rescans, 1);
    bar.cleanupAction()->trigger();
    EXPECT_TRUE(scan.model->showingCleanup());
    bar.startAction()->trigger();
    EXPECT_TRUE(scan.model->phase().is(AppModel::Phase::Kind::start));
}

// A disabled control looks disabled: its symbol is drawn much fainter than the enabled one.
TEST(MainToolBar, DisabledSymbolsLookDisabled) {
    resetSettings();
    ShownScan scan;
    MainToolBar bar(
        scan.model.get(), [] { return false; }, [](bool) {}, [] {});
    // Sums alpha weighted by darkness: an opaque black pixel adds 1, an opaque white one 0.5, a
    // transparent one 0. Turning black into mid grey leaves about 0.75, so that alone would not
    // pass the 0.7 limit below.
    auto ink = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y)) / 255.0 * (1 - qGray(image.pixel(x, y)) / 255.0 * 0.5);
        return sum;
    };
    for (QAction* action : {bar.showInFileManagerAction(), bar.previewAction(), bar.zoomInAction()}) {
        SCOPED_TRACE(action->text().toStdString());
        const double enabled = ink(action->icon().pixmap(QSize(18, 18), QIcon::Normal));
        const double disabled = ink(action->icon().pixmap(QSize(18, 18), QIcon::Disabled));
        EXPECT_GT(enabled, 0);
        EXPECT_LT(disabled, enabled * 0.7);
    }
}

// Takes the basket from empty to one item and back. The button style is checked in all three
// states, so the bar has to react to a removal as well as to an addition.
TEST(MainToolBar, CleanUpShowsItsTotalOnceItHoldsItems) {
    resetSettings();
    ShownScan scan;
    MainToolBar bar(
        scan.model.get(), [] { return false; }, [](bool) {}, [] {});
    bar.show();
    EXPECT_EQ(bar.cleanupAction()->data().toString(), "trash");
    EXPECT_EQ(bar.cleanupAction()->toolTip(),
              "Clean Up: add items with Ctrl+Backspace or from a recommendation");
    ASSERT_NE(bar.cleanupButton(), nullptr);
    EXPECT_EQ(bar.cleanupButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);

    scan.model->addToBasket({scan.at("big.iso")});
    ASSERT_EQ(scan.model->basket().size(), 1u);
    EXPECT_EQ(bar.cleanupAction()->data().toString(), "trash.fill");
    EXPECT_EQ(bar.cleanupAction()->text(), "Clean Up · " + formatByteCount(scan.model->basketTotal()));
    EXPECT_EQ(bar.cleanupAction()->toolTip(), "Review and remove the 1 item in Clean Up");
    EXPECT_EQ(bar.cleanupButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    scan.model->removeFromBasket(scan.at("big.iso"));
    EXPECT_EQ(bar.cleanupButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

} // namespace
} // namespace quill
