// The program as main() starts it, driven as a user would drive it: scan a folder, select
// items and add each with the menu command, choose Delete in the rows of items named
// "delete:NAME", open the Clean Up sheet from the menu, run it (confirming the deletion) and
// read what the sheet and the window show afterwards. Prints "result:", "row:" (path, detail
// and size of each result row), "removed:", "left:" (the tree's size of each item that
// stayed) and "basket:" (the size the reopened sheet shows) lines, then quits through the
// program. With QUILL_SCREENSHOTS set, saves the results in light and dark as PNG files there.
// Usage: quillstead-cleanup-driver FOLDER [delete:]NAME...

#include "App/Model/AppModel.h"
#include "App/Model/CleanupRun.h"
#include "App/Sheets/BasketRow.h"
#include "App/Sheets/CleanupView.h"
#include "App/Sheets/ResultRow.h"
#include "App/Shell/AppMenus.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/Translations.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace quill;

namespace {

// Nothing here calls exec(), so this loop delivers the program's events. The condition is tested
// before the clock, so one that already holds passes without a turn, and one that came true during
// a long turn still counts. The short sleep keeps the loop from using a whole core.
bool waitFor(const std::function<bool()>& done, int milliseconds = 30'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Returns 1 so that a caller can either leave with it or store it in the exit status and go on
// checking.
int fail(const char* what) {
    std::fprintf(stderr, "driver: %s\n", what);
    return 1;
}

// A closed sheet can linger as a hidden top-level widget until its deferred deletion, hence the
// test for visibility. Gives nullptr if no sheet is open.
CleanupView* openSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<CleanupView*>(widget); sheet && sheet->isVisible()) return sheet;
    return nullptr;
}

// The visible button of that label, if the sheet shows one.
QPushButton* shownButton(QWidget* sheet, const char* text) {
    // The text is compared as displayed. If several visible buttons match, the last in child order
    // is returned.
    QPushButton* found = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QLatin1String(text)) found = button;
    return found;
}

// The texts a result row shows: its path, what happened, and the size.
std::string rowText(const ResultRow& row) {
    auto* path = row.findChild<ElidedLabel*>("path");
    auto* detail = row.findChild<QLabel*>("detail");
    // The size label is found by elimination: of the labels other than the detail, the last one
    // with any text.
    QString size;
    for (QLabel* label : row.findChildren<QLabel*>())
        if (label != detail && !label->text().isEmpty()) size = label->text();
    // A missing label becomes an empty string, so each line keeps its three fields separated by
    // tabs.
    return (path ? path->text() : QString()).toStdString() + "\t" +
           (detail ? detail->text() : QString()).toStdString() + "\t" + size.toStdString();
}

void saveScreenshots(QWidget* sheet) {
    const QString folder = qEnvironmentVariable("QUILL_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    for (auto [look, name] :
         {std::pair{AppAppearance::light, "light"}, std::pair{AppAppearance::dark, "dark"}}) {
        applyAppearance(look);
        // A change of appearance posts style and paint events; a few turns let them take effect
        // before the sheet is grabbed.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sheet->grab().save(folder + "/cleanup-results-" + name + ".png");
    }
    // Light is set at the end whatever the look was before, and only if screenshots were taken.
    applyAppearance(AppAppearance::light);
}

} // namespace

// Steps that later ones depend on leave at once with 1. Checks made after the removal only set the
// status, so the remaining lines are still printed.
int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: quillstead-cleanup-driver FOLDER [delete:]NAME...");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations();
    // The block below ends the program object before the translations are removed and before
    // QApplication is destroyed.
    int status = 0;
    {
        QuillsteadApp::Options options;
        options.startUpdater = false; // nothing goes to the network
        QuillsteadApp quillstead(options);
        quillstead.show();
        AppModel* model = quillstead.model();
        const std::string folder = argv[1];

        model->startScan(folder);
        // A finished scan alone is not enough: the model's knowledge has to be there too before
        // items are picked.
        if (!waitFor([&] { return model->phase().is(AppModel::Phase::Kind::ready) && model->knowledge(); }))
            return fail("the scan did not reach the main window");

        std::vector<NodeId> nodes;
        std::vector<std::string> toDelete;
        for (int i = 2; i < argc; ++i) {
            std::string name = argv[i];
            if (name.starts_with("delete:")) {
                // Drops the 7 characters of the prefix: "delete:cache" becomes "cache". The full
                // path goes into toDelete, to be matched with the sheet's rows later.
                name = name.substr(7);
                toDelete.push_back(folder + "/" + name);
            }
            auto node = model->tree()->nodeForPath(folder + "/" + name);
            if (!node) return fail("an item is not in the tree");
            nodes.push_back(*node);
            // The menu command takes its item from the selection, so the node has to be selected
            // before the action is looked at or triggered.
            model->select(*node);
            QAction* add = quillstead.menus()->action("toggleCleanup");
            if (!add || !add->isEnabled()) return fail("Add to Clean Up is not offered");
            add->trigger();
        }
        if (model->basket().size() != nodes.size()) return fail("the Clean Up list does not hold every item");

        quillstead.menus()->action("cleanUp")->trigger();
        CleanupView* sheet = nullptr;
        // The condition also stores the sheet it finds, so the pointer is set whenever the wait
        // succeeds.
        if (!waitFor([&] { return (sheet = openSheet()) != nullptr; }))
            return fail("the Clean Up sheet did not open");
        // The row is matched by its full path and the choice by a visible button reading "Delete".
        // A row that does not offer it leaves segment null.
        for (const std::string& path : toDelete) {
            QToolButton* segment = nullptr;
            for (BasketRow* row : sheet->findChildren<BasketRow*>())
                if (row->item().path == path)
                    for (QToolButton* button : row->findChildren<QToolButton*>())
                        if (button->text() == QLatin1String("Delete") && button->isVisible())
                            segment = button;
            if (!segment) {
                // Lists the safety of each item in the basket on standard error, to show why
                // Delete was not offered.
                for (const CleanupItem& item : model->basket())
                    std::fprintf(stderr, "driver: %s has safety %s\n", item.path.c_str(),
                                 item.safety ? std::string(safetyName(*item.safety)).c_str() : "none");
                // Without a rule's finding the item may only go to the Trash.
                std::printf("skip: no rule covers an item to delete here\n");
                // Differs from the 1 of a failure, so a caller can tell that this folder gave
                // nothing to test.
                return 77;
            }
            QTest::mouseClick(segment, Qt::LeftButton);
        }
        // The start button's label depends on the choices: with Trash alone it reads "Move to
        // Trash", and a single deletion makes it "Clean Up".
        QPushButton* start = shownButton(sheet, toDelete.empty() ? "Move to Trash" : "Clean Up");
        if (!start || !start->isEnabled()) return fail("no button that starts the run");
        QTest::mouseClick(start, Qt::LeftButton);
        if (!toDelete.empty()) {
            // The click above has to return while the confirmation is open. A dialog run by a
            // blocking exec() would hold the driver inside mouseClick, and this wait would not be
            // reached.
            if (!waitFor([&] { return sheet->confirmation() && sheet->confirmation()->isVisible(); }))
                return fail("the deletion was not confirmed first");
            // Found by its role and not its label, so rewording the button does not break the
            // driver.
            QAbstractButton* destroy = nullptr;
            for (QAbstractButton* button : sheet->confirmation()->buttons())
                if (sheet->confirmation()->buttonRole(button) == QMessageBox::DestructiveRole)
                    destroy = button;
            if (!destroy) return fail("the confirmation has no Delete button");
            QTest::mouseClick(destroy, Qt::LeftButton);
        }
        if (!waitFor([&] { return sheet->phase() == CleanupView::Phase::finished; }))
            return fail("the removal did not finish");
        // The finished phase can come before the result rows are laid out, and rowText() is used
        // only on visible rows.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (const CleanupResult& result : sheet->results())
            std::printf("result: %s %s\n", result.outcome.isRemoved() ? "removed" : "kept",
                        result.item.path.c_str());
        for (ResultRow* row : sheet->findChildren<ResultRow*>())
            if (row->isVisible()) std::printf("row: %s\n", rowText(*row).c_str());
        std::printf("summary: %s\n", sheet->subtitle().toStdString().c_str());
        saveScreenshots(sheet);

        // The ids taken before the run still address their nodes, also for items that are gone,
        // which is how each one can be asked whether it was removed.
        for (NodeId node : nodes)
            if (model->tree()->isRemoved(node))
                std::printf("removed: %s\n", model->tree()->bytePath(node).c_str());
            else
                std::printf("left: %s %llu\n", model->tree()->bytePath(node).c_str(),
                            static_cast<unsigned long long>(model->tree()->allocatedSize(node)));
        // Compares what the sheet reports with what the model still lists: a path reported as
        // removed must have left the basket.
        for (const CleanupResult& result : sheet->results())
            for (const CleanupItem& item : model->basket())
                if (result.outcome.isRemoved() && item.path == result.item.path)
                    status = fail("removed items are still in the Clean Up list");
        // An item that was only partly removed has shrunk, and its entry in the list must have
        // followed the tree's new size. Removed nodes are left out of the comparison.
        for (const CleanupItem& item : model->basket())
            if (!model->tree()->isRemoved(item.node) && model->tree()->allocatedSize(item.node) != item.size)
                status = fail("an item's size in the Clean Up list is not the window's");

        QPushButton* done = shownButton(sheet, "Done");
        if (!done) return fail("no Done button");
        QTest::mouseClick(done, Qt::LeftButton);
        // Waits for both sides, the window and the model's flag, since a flag still set would mean
        // the model thinks the sheet is open.
        if (!waitFor([&] { return !openSheet() && !model->showingCleanup(); }))
            return fail("the sheet stayed open");

        // What stayed is offered again, with the size it has now.
        if (!model->basket().empty()) {
            // The closed sheet goes at the event loop's next turn, which this loop stands in for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            quillstead.menus()->action("cleanUp")->trigger();
            if (!waitFor([&] { return (sheet = openSheet()) != nullptr; }))
                return fail("the sheet did not reopen");
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Prints a size only if some label shows exactly the item's size as formatByteCount()
            // writes it. With a stale figure on display the field stays empty, which makes the
            // mismatch visible in the output.
            for (BasketRow* row : sheet->findChildren<BasketRow*>()) {
                QString size;
                for (QLabel* label : row->findChildren<QLabel*>())
                    if (label->text() == formatByteCount(row->item().size)) size = label->text();
                std::printf("basket: %s\t%s\n", row->item().path.c_str(), size.toStdString().c_str());
            }
            QPushButton* close = shownButton(sheet, "Close");
            if (!close) return fail("no Close button");
            QTest::mouseClick(close, Qt::LeftButton);
            if (!waitFor([&] { return !openSheet(); })) return fail("the sheet stayed open");
        }
        // Output sent to a pipe is buffered, so it is written out before quitting, in case the
        // shutdown does not end normally.
        std::fflush(stdout);

        quillstead.quit();
        // Quitting counts as done when the main window is hidden, with 10 seconds allowed in place
        // of the usual 30.
        if (!waitFor([&] { return !quillstead.mainWindow()->isVisible(); }, 10'000)) status = fail("no quit");
    }
    removeTranslations();
    return status;
}
