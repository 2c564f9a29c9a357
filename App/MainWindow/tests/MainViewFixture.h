#pragma once

#include "App/MainWindow/TreemapView.h"
#include "App/Model/AppModel.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TestTree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThreadPool>
#include <memory>
#include <string>

namespace quill::testing {

// A small scanned tree with folders to zoom into, a file directly in the root, a deep file,
// an empty folder, a folder of many tiny files (an aggregate cell), a name with "&" and an
// item that is neither file nor folder.
inline FileTree mainViewTree() {
    std::vector<TestNode> tiny{file("keep.dat", 6'000)};
    for (int i = 0; i < 200; ++i)
        tiny.push_back(file("t" + std::to_string(i) + ".log", 3));
    return makeTree("/tmp/quill-main",
                    {
                        dir("docs", {file("a.txt", 8'000), file("b.txt", 6'000),
                                     dir("deep", {dir("deeper", {file("x.bin", 9'000)})})}),
                        dir("media", {file("movie.mp4", 50'000), file("song.mp3", 12'000)}),
                        file("big.iso", 30'000),
                        dir("tiny", std::move(tiny)),
                        dir("empty"),
                        dir("R&D", {file("plan.txt", 5'000)}),
                        other("pipe"),
                    });
}

// A model showing mainViewTree (or the given tree) as an applied scan.
struct ShownScan : AppliedScan {
    explicit ShownScan(FileTree tree = mainViewTree()) : AppliedScan(std::move(tree)) {}
};

inline TreemapInputs inputsOf(const AppModel& model, bool classic = true) {
    return treemapInputs(model, classic);
}

// Waits until the canvas has stored `count` pictures in all and no render is left running.
inline bool waitForPictures(const TreemapView& view, int64_t count) {
    return waitUntil([&] { return view.picturesStored() >= count; }) &&
           (QThreadPool::globalInstance()->waitForDone(), QApplication::processEvents(), true);
}

// The middle of a node's cell in view points.
inline QPoint centerOf(const TreemapView& view, NodeId node, const FileTree& tree) {
    auto rect = view.rendered()->layout.rectOfNode(node, tree);
    return rect ? view.viewRect(*rect).center().toPoint() : QPoint(-1, -1);
}

inline void moveMouse(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace quill::testing
