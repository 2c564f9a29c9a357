// The main window on a real scan, as the program shows it: scans PATH with the default thread
// count, builds the window when the result is applied and measures
//   scanMs          from the start of the scan to the applied result,
//   firstPictureMs  from the applied result to the first treemap picture painted on screen,
//   changeMs        from a zoom to its stored picture (median of several zooms in and out),
//   hoverUs         one pointer move over the canvas: hit test, tooltip and repaint (median),
//   peakRssBytes    the process's peak resident size with the window, canvas and outline shown.
// Prints one JSON line. With --shots DIR it writes screenshots of the window instead.
// Usage: app-bench PATH [--size WxH] [--shots DIR]
// QUILL_BENCH_DETAIL=1 also prints the parts of a hover to standard error.

#include "App/MainWindow/MainView.h"
#include "App/MainWindow/StatusBar.h"
#include "App/MainWindow/TreemapView.h"
#include "App/Model/AppModel.h"
#include "App/Model/Settings.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace quill;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 600'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The pointer moved to `at` over the canvas, as the window system would send it.
void movePointer(QWidget* canvas, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
}

// The i-th of the points the hover runs visit, spread over the canvas.
QPoint hoverPoint(const QWidget* canvas, int i) {
    return {(i * 37) % std::max(1, canvas->width()), (i * 53) % std::max(1, canvas->height())};
}

// The window as the program shows it after a scan.
struct Window {
    QMainWindow frame;
    MainView* view = nullptr;
};

// The largest folder among the root's children that has children, to zoom into.
std::optional<NodeId> largestFolder(const FileTree& tree, NodeId parent) {
    std::optional<NodeId> best;
    for (NodeId child : tree.children(parent))
        if (tree.kind(child) == NodeKind::directory && !tree.children(child).empty() &&
            (!best || tree.allocatedSize(child) > tree.allocatedSize(*best)))
            best = child;
    return best;
}

int writeShots(AppModel& model, Window& window, const QString& dir) {
    QDir().mkpath(dir);
    const FileTree& tree = *model.tree();
    auto inner = largestFolder(tree, 0);
    auto deeper = inner ? largestFolder(tree, *inner) : std::nullopt;
    for (const char* appearance : {"light", "dark"}) {
        applyAppearance(*appearanceNamed(appearance));
        for (bool classic : {false, true}) {
            storeSetting("classicTreemap", classic);
            storeSetting("showFileTypes", classic); // the legend in one of the two
            for (bool inspector : {false, true}) {
                model.setTreemapRoot(0);
                if (inspector && deeper) {
                    model.select(*deeper);
                    model.setShowInspector(true);
                    model.zoomTo(*inner); // the path bar with more than one crumb
                } else {
                    model.select(std::nullopt);
                    model.setShowInspector(false);
                }
                TreemapView* canvas = window.view->treemap();
                const int64_t stored = canvas->picturesStored();
                QElapsedTimer settle;
                settle.start();
                waitFor([&] { return canvas->picturesStored() > stored && !canvas->isAnimating(); }, 20'000);
                waitFor([&] { return settle.elapsed() > 600; });
                // The pointer over a cell shows the outline and the tooltip.
                movePointer(canvas, QPoint(canvas->width() * 2 / 3, canvas->height() / 3));
                QApplication::processEvents();
                const QString name = QString("%1/%2-%3-%4.png")
                                         .arg(dir, classic ? "classic" : "framed", appearance,
                                              inspector ? "inspector" : "plain");
                window.frame.grab().save(name);
                std::printf("%s\n", qPrintable(name));
            }
        }
    }
    // A stopped scan: the notice above the columns, in both looks.
    const std::string path = tree.rootPath();
    for (const char* appearance : {"light", "dark"}) {
        applyAppearance(*appearanceNamed(appearance));
        model.startScan(path);
        model.stopScan();
        if (!waitFor([&] { return model.phase().is(AppModel::Phase::Kind::ready) && model.tree(); }, 60'000))
            return 1;
        window.view = new MainView(&model);
        window.frame.setCentralWidget(window.view);
        TreemapView* canvas = window.view->treemap();
        waitFor([&] { return canvas->rendered() != nullptr; }, 20'000);
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return settle.elapsed() > 300; });
        const QString name = QString("%1/stopped-%2.png").arg(dir, appearance);
        window.frame.grab().save(name);
        std::printf("%s\n", qPrintable(name));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: app-bench PATH [--size WxH] [--shots DIR]\n");
        return 2;
    }
    const QString path = QDir(args[1]).canonicalPath();
    QSize size(1280, 800);
    QString shots;
    for (int i = 2; i + 1 < args.size(); ++i) {
        if (args[i] == "--size") {
            const QStringList parts = args[i + 1].split('x');
            if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
        }
        if (args[i] == "--shots") shots = args[i + 1];
    }
    // The bench never touches the user's own settings.
    QTemporaryDir settingsDir;
    useSettingsFile(settingsDir.filePath("bench.settings"));

    AppModel model;
    Window window;
    window.frame.resize(size);
    window.frame.show();
    waitFor([&] { return window.frame.isVisible(); });

    QElapsedTimer clock;
    clock.start();
    bool applied = false;
    double scanMs = 0;
    QObject::connect(&model, &AppModel::phaseChanged, &window.frame, [&] {
        if (applied || !model.phase().is(AppModel::Phase::Kind::ready) || !model.tree()) return;
        applied = true;
        scanMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        // What the program's root view does when a result is applied.
        window.view = new MainView(&model);
        window.frame.setCentralWidget(window.view);
    });
    model.startScan(path.toStdString());
    if (!waitFor([&] { return applied; })) return 1;
    TreemapView* canvas = window.view->treemap();
    bool painted = false;
    double firstPictureMs = 0;
    QObject::connect(canvas, &TreemapView::pictureStored, canvas, [&] {
        if (painted) return;
        canvas->repaint(); // on screen, not only stored
        painted = true;
        firstPictureMs = clock.nsecsElapsed() / 1e6;
    });
    if (!waitFor([&] { return painted; })) return 1;
    waitFor([&] { return model.knowledge() != nullptr; });

    if (!shots.isEmpty()) return writeShots(model, window, shots);

    // Zooms: into the largest folder and back out, each timed to its stored picture.
    std::vector<double> changes;
    const FileTree& tree = *model.tree();
    if (auto folder = largestFolder(tree, 0)) {
        for (int i = 0; i < 6; ++i) {
            const int64_t stored = canvas->picturesStored();
            QElapsedTimer zoom;
            zoom.start();
            model.setTreemapRoot(i % 2 == 0 ? *folder : 0);
            waitFor([&] { return canvas->picturesStored() > stored; });
            changes.push_back(zoom.nsecsElapsed() / 1e6);
            waitFor([&] { return !canvas->isAnimating(); });
        }
    }

    // Hover: a pointer move over many points, each followed by the repaint it asked for.
    std::vector<double> hovers;
    const int hoverCount = qEnvironmentVariableIntValue("QUILL_BENCH_HOVERS") > 0
                               ? qEnvironmentVariableIntValue("QUILL_BENCH_HOVERS")
                               : 400;
    for (int i = 0; i < hoverCount; ++i) {
        const QPoint at = hoverPoint(canvas, i);
        QElapsedTimer hover;
        hover.start();
        movePointer(canvas, at);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); // painted and on screen
        hovers.push_back(hover.nsecsElapsed() / 1e3);
    }

    if (qEnvironmentVariableIsSet("QUILL_BENCH_DETAIL")) {
        {
            QObject::disconnect(&model, &AppModel::hoveredNodeChanged, window.view->statusBar(), nullptr);
            std::vector<double> canvasOnly;
            for (int i = 0; i < 400; ++i) {
                const QPoint at = hoverPoint(canvas, i);
                QElapsedTimer t;
                t.start();
                movePointer(canvas, at);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                canvasOnly.push_back(t.nsecsElapsed() / 1e3);
            }
            std::fprintf(stderr, "hover without the status bar %.1f us\n", median(canvasOnly));
            QObject::connect(&model, &AppModel::hoveredNodeChanged, window.view->statusBar(),
                             &StatusBar::refresh);
        }
        std::vector<double> moves, paints;
        for (int i = 0; i < 400; ++i) {
            const QPoint at = hoverPoint(canvas, i);
            QElapsedTimer t;
            t.start();
            movePointer(canvas, at);
            moves.push_back(t.nsecsElapsed() / 1e3);
            t.restart();
            canvas->repaint();
            paints.push_back(t.nsecsElapsed() / 1e3);
        }
        std::vector<double> statusTimes;
        for (int i = 0; i < 400; ++i) {
            QElapsedTimer t;
            t.start();
            model.setHoveredNode(NodeId(1 + (i * 7919) % (tree.nodeCount() - 1)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            statusTimes.push_back(t.nsecsElapsed() / 1e3);
        }
        model.setHoveredNode(std::nullopt);
        std::fprintf(stderr, "hovered node to the status bar on screen %.1f us\n", median(statusTimes));
        {
            double icon = 0, path = 0, kind = 0, bytes = 0;
            for (int i = 0; i < 400; ++i) {
                const NodeId node = NodeId(1 + (i * 7919) % (tree.nodeCount() - 1));
                QElapsedTimer t;
                t.start();
                (void)nodeIcon(tree, node, 16);
                icon += t.nsecsElapsed() / 1e3;
                t.restart();
                (void)QString::fromStdString(tree.path(node));
                path += t.nsecsElapsed() / 1e3;
                t.restart();
                (void)contentTypeDescription(nodeContentType(tree, node));
                kind += t.nsecsElapsed() / 1e3;
                t.restart();
                (void)formatByteCount(tree.allocatedSize(node));
                bytes += t.nsecsElapsed() / 1e3;
            }
            std::fprintf(stderr, "icon %.1f path %.1f kind %.1f size %.1f us\n", icon / 400, path / 400,
                         kind / 400, bytes / 400);
        }
        std::vector<double> flushes;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            canvas->update(QRect(i % 100, 0, 1, 1));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            flushes.push_back(t.nsecsElapsed() / 1e3);
        }
        std::fprintf(stderr, "a one-pixel update to screen %.1f us\n", median(flushes));
        if (const RenderedTreemap* shown = canvas->rendered(); shown && shown->image) {
            QImage target(canvas->size(), QImage::Format_RGB32);
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 100; ++i) {
                QPainter painter(&target);
                painter.fillRect(target.rect(), Qt::black);
                painter.drawImage(QRectF(target.rect()), *shown->image, QRectF(shown->image->rect()));
            }
            std::fprintf(stderr, "fill and copy %.1f us (image %dx%d format %d)\n", t.nsecsElapsed() / 1e5,
                         shown->image->width(), shown->image->height(), int(shown->image->format()));
        }
        QImage probe(canvas->size(), QImage::Format_RGB32);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 100; ++i)
            canvas->render(&probe);
        std::fprintf(stderr,
                     "move %.1f us, repaint %.1f us, render-to-image %.1f us, canvas %dx%d dpr %.1f\n",
                     median(moves), median(paints), t.nsecsElapsed() / 1e5, canvas->width(), canvas->height(),
                     canvas->devicePixelRatioF());
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"path\": \"%s\", \"nodes\": %lld, \"scanMs\": %.1f, \"firstPictureMs\": %.1f, "
                "\"changeMs\": %.1f, \"hoverUs\": %.1f, \"peakRssBytes\": %lld}\n",
                qPrintable(path), static_cast<long long>(tree.nodeCount()), scanMs, firstPictureMs,
                median(changes), median(hovers), static_cast<long long>(usage.ru_maxrss) * 1024);
    model.shutdown();
    return 0;
}
