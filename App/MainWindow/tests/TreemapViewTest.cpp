#include "App/MainWindow/TreemapView.h"

#include "App/MainWindow/tests/MainViewFixture.h"
#include "App/Widgets/Support.h"

#include <QMenu>
#include <QNativeGestureEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// A canvas of 400 x 300 points showing the fixture tree with its first picture stored.
class TreemapCanvas : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        view = std::make_unique<TreemapView>(scan.model.get());
        view->resize(400, 300);
        view->show();
        QObject::connect(scan.model.get(), &AppModel::treemapRootChanged, view.get(), [this] { feed(); });
        QObject::connect(scan.model.get(), &AppModel::selectionChanged, view.get(), [this] { feed(); });
        feed();
        ASSERT_TRUE(waitForPictures(*view, 1));
    }
    void feed() { view->setInputs(inputsOf(*scan.model)); }
    QPoint at(const std::string& relative) { return centerOf(*view, scan.at(relative), scan.tree()); }
    NodeId root() const { return scan.model->treemapRoot(); }
    // Waits for the picture of the current root, so hit tests see the new layout.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return view->rendered() && view->rendered()->layout.root() == root(); }));
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }

    ShownScan scan;
    std::unique_ptr<TreemapView> view;
};

TEST_F(TreemapCanvas, RendersOnlyForChangesThatAlterThePicture) {
    struct Case {
        const char* change;
        std::function<void(TreemapInputs&)> apply;
        int renders;
        bool keepsPicture;
        bool pendingZoom;
    };
    const Case cases[] = {
        {"nothing", [](TreemapInputs&) {}, 0, true, false},
        {"selection", [&](TreemapInputs& in) { in.selection = scan.at("big.iso"); }, 0, true, false},
        {"highlighted type", [](TreemapInputs& in) { in.highlightedType = 0; }, 1, true, false},
        {"look", [](TreemapInputs& in) { in.classicStyle = false; }, 1, true, false},
        {"revision", [](TreemapInputs& in) { in.revision += 1; }, 1, true, false},
        {"root", [&](TreemapInputs& in) { in.root = scan.at("media"); }, 1, true, true},
        {"scan id", [](TreemapInputs& in) { in.scanID += 1; }, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TreemapInputs before = inputsOf(*scan.model);
        view->setInputs(before); // back to the base inputs, then wait for calm
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_TRUE(waitUntil([&] { return view->rendered() != nullptr; }));
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        const int64_t started = view->rendersStarted();
        TreemapInputs changed = before;
        c.apply(changed);
        view->setInputs(changed);
        EXPECT_EQ(view->rendersStarted() - started, c.renders);
        EXPECT_EQ(view->rendered() != nullptr, c.keepsPicture);
        EXPECT_EQ(view->hasPendingZoom(), c.pendingZoom);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }
}

TEST_F(TreemapCanvas, PicksPixelSizesAndLayoutParametersByScaleAndLook) {
    EXPECT_EQ(treemapPixelSize({600.25, 400}, 2), (Size{1201, 800}));
    EXPECT_EQ(treemapPixelSize({600.2, 400}, 2), (Size{1200, 800}));
    const TreemapRenderSetup classic = treemapRenderSetup(true, 2, std::nullopt);
    EXPECT_EQ(classic.parameters.minimumCellArea, 4);
    EXPECT_EQ(classic.parameters.minimumDirectorySide, 3);
    EXPECT_EQ(classic.style, TreemapStyle::classic());
    const TreemapRenderSetup framed = treemapRenderSetup(false, 2, 3);
    EXPECT_EQ(framed.parameters.minimumCellArea, 64);
    EXPECT_EQ(framed.parameters.minimumDirectorySide, 16);
    EXPECT_EQ(framed.parameters.directoryPadding, 4);
    EXPECT_EQ(framed.parameters.headerHeight, 32);
    EXPECT_EQ(framed.style.colors.highlightedType, 3);
    EXPECT_TRUE(framed.style.labels.has_value());
    // The picture is made at the widget's size times its device pixel ratio.
    const Size size = view->rendered()->layout.size();
    EXPECT_EQ(size.width, std::round(400 * view->devicePixelRatioF()));
    EXPECT_EQ(size.height, std::round(300 * view->devicePixelRatioF()));
}

TEST_F(TreemapCanvas, ManyResizesInOneTurnRenderOnceAndTinyBoundsRenderNothing) {
    const int64_t started = view->rendersStarted(), stored = view->picturesStored();
    for (int i = 1; i <= 10; ++i)
        view->resize(400 + 10 * i, 300 + 5 * i);
    EXPECT_EQ(view->rendersStarted(), started); // all still in their pause
    ASSERT_TRUE(waitForPictures(*view, stored + 1));
    EXPECT_EQ(view->rendersStarted(), started + 1);
    EXPECT_EQ(view->picturesStored(), stored + 1);
    EXPECT_EQ(view->rendered()->layout.size().width, std::round(500 * view->devicePixelRatioF()));

    view->setMinimumSize(0, 0);
    view->resize(0, 300);
    TreemapInputs changed = inputsOf(*scan.model);
    changed.highlightedType = 1;
    view->setInputs(changed);
    QTest::qWait(80);
    EXPECT_EQ(view->rendersStarted(), started + 1);
    EXPECT_NE(view->rendered(), nullptr); // keeps drawing what it has
}

TEST_F(TreemapCanvas, AFirstShowRendersWithoutThePauseOfAResize) {
    TreemapView canvas(scan.model.get());
    canvas.resize(300, 200);
    canvas.setInputs(inputsOf(*scan.model));
    EXPECT_EQ(canvas.rendersStarted(), 0); // not shown: no bounds yet
    canvas.show();
    EXPECT_EQ(canvas.rendersStarted(), 1);
    ASSERT_TRUE(waitForPictures(canvas, 1));
    canvas.hide();
    canvas.show();
    EXPECT_EQ(canvas.rendersStarted(), 1); // shown again with a picture: waits like a resize
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(TreemapCanvas, StoresOnlyTheLastOfRendersStartedOneAfterAnother) {
    const int64_t stored = view->picturesStored();
    QSignalSpy spy(view.get(), &TreemapView::pictureStored);
    scan.model->setTreemapRoot(scan.at("docs"));
    scan.model->setTreemapRoot(scan.at("media"));
    scan.model->setTreemapRoot(scan.at("docs/deep"));
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(waitUntil([&] { return spy.count() >= 1; }));
    QTest::qWait(20);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(view->picturesStored(), stored + 1);
    EXPECT_EQ(view->rendered()->layout.root(), scan.at("docs/deep"));
}

TEST_F(TreemapCanvas, DestroyedInMidRenderDropsTheResult) {
    for (int i = 0; i < 3; ++i) {
        auto canvas = std::make_unique<TreemapView>(scan.model.get());
        canvas->resize(800, 600);
        canvas->show();
        canvas->setInputs(inputsOf(*scan.model));
        EXPECT_EQ(canvas->rendersStarted(), 1);
        canvas.reset(); // the worker still holds its copies
    }
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_NE(view->rendered(), nullptr);
}

TEST_F(TreemapCanvas, ZoomsAnimateBetweenTheOldAndTheNewPicture) {
    scan.model->setTreemapRoot(scan.at("media"));
    EXPECT_TRUE(view->hasPendingZoom());
    settle();
    EXPECT_FALSE(view->hasPendingZoom());
    EXPECT_TRUE(view->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !view->isAnimating(); }));

    // Zooming in: the new root's old cell is carried onto the whole bounds.
    const FileTree& tree = scan.tree();
    const TreemapLayout top(tree, 0, {}, {400, 300});
    const TreemapLayout media(tree, scan.at("media"), {}, {400, 300});
    const QSizeF bounds(400, 300);
    auto in = zoomTransitionTarget(tree, 0, top, scan.at("media"), media, bounds);
    ASSERT_TRUE(in.has_value());
    const Rect cell = *top.rectOfNode(scan.at("media"), tree);
    EXPECT_NEAR(in->x() + cell.x * in->width() / 400, 0, 1e-9);
    EXPECT_NEAR(in->y() + cell.y * in->height() / 300, 0, 1e-9);
    EXPECT_NEAR(cell.width * in->width() / 400, 400, 1e-9);
    // Zooming out: the old picture shrinks into the old root's cell of the new one.
    auto out = zoomTransitionTarget(tree, scan.at("media"), media, 0, top, bounds);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, QRectF(cell.x, cell.y, cell.width, cell.height));
    // Roots on different branches: no animation.
    EXPECT_FALSE(
        zoomTransitionTarget(tree, scan.at("media"), media, scan.at("docs"), top, bounds).has_value());

    // A new scan drops the pending zoom, so its first picture never animates.
    scan.model->setTreemapRoot(0);
    EXPECT_TRUE(view->hasPendingZoom());
    scan.apply(mainViewTree());
    feed();
    EXPECT_FALSE(view->hasPendingZoom());
    EXPECT_EQ(view->rendered(), nullptr);
    settle();
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(TreemapCanvas, ClicksSelectAndOnlyDoubleClicksZoom) {
    struct Case {
        const char* what;
        const char* target;
        int clicks;
        const char* rootAfter;
    };
    const Case cases[] = {
        {"single click", "big.iso", 1, ""},
        {"double click on a file in the root", "big.iso", 2, ""},
        {"double click deep inside a folder", "docs/deep/deeper/x.bin", 2, "docs"},
        {"double click on the aggregate's folder file", "tiny/keep.dat", 2, "tiny"},
        {"triple click", "docs/deep/deeper/x.bin", 3, "docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan.model->setTreemapRoot(0);
        settle();
        const QPoint point = at(c.target);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, point);
        if (c.clicks >= 2) QTest::mouseDClick(view.get(), Qt::LeftButton, {}, point);
        if (c.clicks >= 3) { // the second click zoomed; the third only selects
            settle();
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(c.target));
        }
        EXPECT_EQ(scan.model->selection(), scan.at(c.target));
        EXPECT_EQ(root(), *c.rootAfter ? scan.at(c.rootAfter) : 0);
    }
    // Outside every cell nothing is selected.
    scan.model->select(std::nullopt);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_FALSE(scan.model->selection().has_value());
}

TEST_F(TreemapCanvas, KeysZoomPreviewAndGoBack) {
    struct Case {
        const char* what;
        const char* selection; // before the key
        const char* rootBefore;
        Qt::Key key;
        const char* rootAfter;
    };
    const Case cases[] = {
        {"Return zooms towards the selection", "docs/deep/deeper/x.bin", "", Qt::Key_Return, "docs"},
        {"Enter as Return", "docs/deep/deeper/x.bin", "docs", Qt::Key_Enter, "docs/deep"},
        {"Return on a file in the root", "big.iso", "", Qt::Key_Return, ""},
        {"Return without a selection", nullptr, "", Qt::Key_Return, ""},
        {"Backspace zooms out", nullptr, "docs/deep", Qt::Key_Backspace, "docs"},
        {"Escape zooms out", nullptr, "docs", Qt::Key_Escape, ""},
        {"Escape at the top", nullptr, "", Qt::Key_Escape, ""},
    };
    auto node = [&](const char* relative) { return *relative ? scan.at(relative) : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan.model->select(c.selection ? std::optional<NodeId>(scan.at(c.selection)) : std::nullopt);
        scan.model->setTreemapRoot(node(c.rootBefore));
        QTest::keyClick(view.get(), c.key);
        EXPECT_EQ(root(), node(c.rootAfter));
    }
    scan.model->select(scan.at("big.iso"));
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(scan.model->previewPath(), scan.tree().bytePath(scan.at("big.iso")));
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_FALSE(scan.model->previewPath().has_value());
}

TEST_F(TreemapCanvas, GesturesWheelAndExtraButtonsZoom) {
    auto gesture = [&](Qt::NativeGestureType type, QPoint point, double value = 0) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(point),
                                  QPointF(point), view->mapToGlobal(QPointF(point)), value, {});
        QApplication::sendEvent(view.get(), &event);
    };
    auto wheel = [&](QPoint point, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(point), view->mapToGlobal(QPointF(point)), {}, {0, delta}, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
    };

    // One long pinch zooms once per 0.3 it adds up to.
    const QPoint deep = at("docs/deep/deeper/x.bin");
    gesture(Qt::BeginNativeGesture, deep);
    gesture(Qt::ZoomNativeGesture, deep, 0.2);
    EXPECT_EQ(root(), 0);
    gesture(Qt::ZoomNativeGesture, deep, 0.2);
    EXPECT_EQ(root(), scan.at("docs"));
    settle();
    gesture(Qt::ZoomNativeGesture, at("docs/deep/deeper/x.bin"), 0.35);
    EXPECT_EQ(root(), scan.at("docs/deep"));
    gesture(Qt::BeginNativeGesture, deep);
    gesture(Qt::ZoomNativeGesture, deep, -0.35);
    EXPECT_EQ(root(), scan.at("docs"));
    gesture(Qt::ZoomNativeGesture, deep, -0.35);
    EXPECT_EQ(root(), 0);
    settle();

    // Two-finger double tap: into a folder, else out.
    gesture(Qt::SmartZoomNativeGesture, at("media/movie.mp4"));
    EXPECT_EQ(root(), scan.at("media"));
    settle();
    gesture(Qt::SmartZoomNativeGesture, at("media/movie.mp4"));
    EXPECT_EQ(root(), 0);
    settle();

    // Ctrl+wheel is the mouse's pinch; a plain wheel does nothing here.
    wheel(at("media/song.mp3"), 120, Qt::NoModifier);
    EXPECT_EQ(root(), 0);
    wheel(at("media/song.mp3"), 120, Qt::ControlModifier);
    EXPECT_EQ(root(), scan.at("media"));
    wheel(at("media/song.mp3"), -120, Qt::ControlModifier);
    EXPECT_EQ(root(), 0);
    settle();

    // Forward and Back buttons.
    QTest::mouseClick(view.get(), Qt::ForwardButton, {}, at("media/movie.mp4"));
    EXPECT_EQ(root(), scan.at("media"));
    QTest::mouseClick(view.get(), Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(root(), 0);
    settle();
    QTest::mouseClick(view.get(), Qt::ForwardButton, {}, at("big.iso")); // a file: nothing
    EXPECT_EQ(root(), 0);
}

TEST_F(TreemapCanvas, HoverFollowsThePointerWithTooltipTexts) {
    moveMouse(view.get(), at("big.iso"));
    EXPECT_EQ(scan.model->hoveredNode(), scan.at("big.iso"));
    EXPECT_FALSE(view->hoverIsAggregate());
    auto [title, details] = view->tooltipTexts();
    EXPECT_EQ(title, "big.iso");
    EXPECT_TRUE(details.startsWith(formatByteCount(30'000))) << details.toStdString();

    // In the framed look a folder's header strip is the folder itself.
    TreemapInputs framed = inputsOf(*scan.model, false);
    view->setInputs(framed);
    ASSERT_TRUE(waitForPictures(*view, view->picturesStored() + 1));
    const QRectF docs = view->viewRect(*view->rendered()->layout.rectOfNode(scan.at("docs"), scan.tree()));
    moveMouse(view.get(), (docs.topLeft() + QPointF(docs.width() / 2, 8)).toPoint());
    EXPECT_EQ(scan.model->hoveredNode(), scan.at("docs"));
    std::tie(title, details) = view->tooltipTexts();
    EXPECT_EQ(title, "docs");
    EXPECT_TRUE(details.endsWith(" · 3 files")) << details.toStdString();

    // The aggregate cell of the tiny files stands for its folder.
    const TreemapLayout& layout = view->rendered()->layout;
    std::optional<QPoint> aggregate;
    for (const auto& cell : layout.leafCells())
        if (cell.kind == TreemapLayout::CellKind::aggregate) {
            const QPointF center = view->viewRect(cell.rect).center();
            aggregate = QPoint(int(center.x()), int(center.y()));
        }
    ASSERT_TRUE(aggregate.has_value());
    scan.model->select(scan.at("tiny"));
    moveMouse(view.get(), *aggregate);
    EXPECT_TRUE(view->hoverIsAggregate());
    EXPECT_EQ(scan.model->hoveredNode(), scan.at("tiny"));
    std::tie(title, details) = view->tooltipTexts();
    EXPECT_EQ(title, "Small items in tiny");
    EXPECT_EQ(details, "Too small to show one by one – zoom in to see them");
    EXPECT_FALSE(view->grab().isNull());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(scan.model->hoveredNode().has_value());
    EXPECT_FALSE(view->hovered().has_value());
}

TEST_F(TreemapCanvas, TooltipStaysInsideTheBounds) {
    const QSizeF box(100, 40), bounds(400, 300);
    struct Case {
        QPointF pointer;
        QPointF origin;
    };
    const Case cases[] = {
        {{50, 50}, {64, 68}},   // beside and below the pointer
        {{350, 50}, {240, 68}}, // near the right edge: left of the pointer, 10 apart
        {{50, 280}, {64, 230}}, // near the bottom: above the pointer
        {{20, 20}, {34, 38}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(treemapTooltipOrigin(c.pointer, box, bounds), c.origin);
    // A canvas smaller than the box: 4 from the left and top edges.
    EXPECT_EQ(treemapTooltipOrigin({30, 20}, box, {60, 30}), QPointF(4, 4));
}

TEST_F(TreemapCanvas, RightClickSelectsAndOpensTheNodeMenu) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at("media/movie.mp4"),
                            view->mapToGlobal(at("media/movie.mp4")));
    QApplication::sendEvent(view.get(), &event);
    EXPECT_EQ(scan.model->selection(), scan.at("media/movie.mp4"));
    ASSERT_NE(view->openMenu(), nullptr);
    EXPECT_FALSE(view->openMenu()->actions().isEmpty());
    view->openMenu()->close();
    QApplication::processEvents();

    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(-3, -3), view->mapToGlobal(QPoint(-3, -3)));
    QApplication::sendEvent(view.get(), &outside);
    EXPECT_EQ(view->openMenu(), nullptr);
}

} // namespace
} // namespace quill
