#include "App/MainWindow/NodeContextMenu.h"

#include "App/MainWindow/tests/FileOutlineFixture.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// The menu as text: one entry per item, "-" for a separator, " (off)" for a disabled item and
// " [tooltip]" for an item with a tooltip of its own.
QStringList describe(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            entries << "-";
            continue;
        }
        QString entry = action->text();
        if (!action->isEnabled()) entry += " (off)";
        if (action->toolTip() != action->text() && !action->toolTip().isEmpty())
            entry += " [" + action->toolTip() + "]";
        entries << entry;
    }
    return entries;
}

class NodeContextMenuTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
    QStringList menuFor(AppModel& model, NodeId node) {
        QMenu menu;
        fillNodeContextMenu(menu, model, node);
        return describe(menu);
    }
};

TEST_F(NodeContextMenuTest, ItemsFollowTheNodeTheZoomAndTheCleanUpList) {
    const QStringList head{"Show in File Manager", "Preview", "Copy Path", "-"};
    const QStringList folderHead = QStringList{"Open in File Manager"} + head;
    const QStringList zoomOut{"Zoom Out", "Zoom to Top"};
    OutlineScan probe;
    const QString rootReason = probe.model->cleanupRefusal(0).value_or(QString());
    ASSERT_FALSE(rootReason.isEmpty()) << "the guard refuses the scanned folder";
    struct Case {
        const char* situation;
        std::string node;
        std::function<void(OutlineScan&)> setUp;
        QStringList entries;
    };
    const Case cases[] = {
        {"a file at the top", "a.bin", {}, head + QStringList{"Add to Clean Up", "-"}},
        {"a file inside a zoomed root", "c/c.txt", [](OutlineScan& s) { s.model->zoomTo(s.at("c")); },
         head + QStringList{"Add to Clean Up", "-"} + zoomOut},
        {"an empty folder", "empty", {}, folderHead + QStringList{"Add to Clean Up", "-"}},
        {"a folder with children",
         "c",
         {},
         folderHead + QStringList{"Add to Clean Up", "-", "Zoom Treemap Here"}},
        {"the folder that is the treemap root", "c", [](OutlineScan& s) { s.model->zoomTo(s.at("c")); },
         folderHead + QStringList{"Add to Clean Up", "-"} + zoomOut},
        {"a folder below the zoomed root", "c/d", [](OutlineScan& s) { s.model->zoomTo(s.at("c")); },
         folderHead + QStringList{"Add to Clean Up", "-", "Zoom Treemap Here"} + zoomOut},
        {"the scanned folder",
         "",
         {},
         folderHead + QStringList{"Add to Clean Up (off) [" + rootReason + "]", "-"}},
        {"a listed item", "b", [](OutlineScan& s) { s.model->addToBasket({s.at("b")}); },
         folderHead + QStringList{"Remove from Clean Up", "-", "Zoom Treemap Here"}},
        {"below a listed folder", "b/alpha", [](OutlineScan& s) { s.model->addToBasket({s.at("b")}); },
         head + QStringList{"Folder Above Is in Clean Up (off)", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        OutlineScan scan;
        if (c.setUp) c.setUp(scan);
        EXPECT_EQ(menuFor(*scan.model, scan.at(c.node)), c.entries);
    }

    AppModel empty(testServices(testHome().toStdString()));
    EXPECT_EQ(menuFor(empty, 3), (head + QStringList{"Add to Clean Up (off) [Nothing scanned.]", "-"}))
        << "without a tree";
}

TEST_F(NodeContextMenuTest, ItemsActOnTheirNodeWhateverTheSelectionDoes) {
    OutlineScan scan;
    QMenu menu;
    const NodeId node = scan.at("c/c.txt");
    fillNodeContextMenu(menu, *scan.model, node);
    scan.model->select(scan.at("a.bin"));
    const auto trigger = [&](const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action->trigger();
        ADD_FAILURE() << "no entry " << text.toStdString();
    };
    for (QAction* action : menu.actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();

    trigger("Copy Path");
    trigger("Show in File Manager");
    const QByteArray path = QByteArray::fromStdString(scan.model->tree()->bytePath(node));
    ASSERT_EQ(scan.desktop->calls.size(), 2u);
    EXPECT_EQ(scan.desktop->calls[0].path, path);
    EXPECT_EQ(scan.desktop->calls[0].what, "copyPath");
    EXPECT_EQ(scan.desktop->calls[1].path, path);

    trigger("Preview");
    EXPECT_EQ(scan.model->selection(), node) << "the preview selects its node first";
    EXPECT_EQ(scan.model->previewPath(), path.toStdString());
    QMenu again;
    fillNodeContextMenu(again, *scan.model, scan.at("a.bin"));
    for (QAction* action : again.actions())
        if (action->text() == "Preview") action->trigger();
    EXPECT_FALSE(scan.model->previewPath()) << "an open preview closes instead";

    trigger("Add to Clean Up");
    ASSERT_EQ(scan.model->basket().size(), 1u);
    EXPECT_EQ(scan.model->basket().front().node, node);
}

} // namespace
} // namespace quill
