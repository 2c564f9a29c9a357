// The program as main() starts it, driven as a user would drive it: scan a folder, select two
// of its items and add each with the menu command, open the Clean Up sheet from the menu and
// move both to the Trash. Prints one "removed: PATH" line per item that left the tree, then
// quits through the program. The end-to-end test checks the Trash and the action log.
// Usage: quillstead-cleanup-driver FOLDER NAME NAME

#include "App/Model/AppModel.h"
#include "App/Model/CleanupRun.h"
#include "App/Sheets/CleanupView.h"
#include "App/Shell/AppMenus.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/Translations.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace quill;

namespace {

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

int fail(const char* what) {
    std::fprintf(stderr, "driver: %s\n", what);
    return 1;
}

CleanupView* openSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<CleanupView*>(widget); sheet && sheet->isVisible()) return sheet;
    return nullptr;
}

// The visible button of that label, if the sheet shows one.
QPushButton* shownButton(QWidget* sheet, const char* text) {
    QPushButton* found = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QLatin1String(text)) found = button;
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: quillstead-cleanup-driver FOLDER NAME NAME");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations();
    int status = 0;
    {
        QuillsteadApp::Options options;
        options.startUpdater = false; // nothing goes to the network
        QuillsteadApp quillstead(options);
        quillstead.show();
        AppModel* model = quillstead.model();
        const std::string folder = argv[1];

        model->startScan(folder);
        if (!waitFor([&] { return model->phase().is(AppModel::Phase::Kind::ready) && model->knowledge(); }))
            return fail("the scan did not reach the main window");

        std::vector<NodeId> nodes;
        for (int i = 2; i < 4; ++i) {
            auto node = model->tree()->nodeForPath(folder + "/" + argv[i]);
            if (!node) return fail("an item is not in the tree");
            nodes.push_back(*node);
            model->select(*node);
            QAction* add = quillstead.menus()->action("toggleCleanup");
            if (!add || !add->isEnabled()) return fail("Add to Clean Up is not offered");
            add->trigger();
        }
        if (model->basket().size() != 2) return fail("the Clean Up list does not hold both items");

        quillstead.menus()->action("cleanUp")->trigger();
        CleanupView* sheet = nullptr;
        if (!waitFor([&] { return (sheet = openSheet()) != nullptr; }))
            return fail("the Clean Up sheet did not open");
        QPushButton* move = shownButton(sheet, "Move to Trash");
        if (!move || !move->isEnabled()) return fail("no Move to Trash button");
        QTest::mouseClick(move, Qt::LeftButton);
        if (!waitFor([&] { return sheet->phase() == CleanupView::Phase::finished; }))
            return fail("the removal did not finish");
        for (const CleanupResult& result : sheet->results())
            std::printf("result: %s %s\n", result.outcome.isRemoved() ? "removed" : "kept",
                        result.item.path.c_str());

        for (NodeId node : nodes)
            if (model->tree()->isRemoved(node))
                std::printf("removed: %s\n", model->tree()->bytePath(node).c_str());
        if (!model->basket().empty()) status = fail("removed items are still in the Clean Up list");

        QPushButton* done = shownButton(sheet, "Done");
        if (!done) return fail("no Done button");
        QTest::mouseClick(done, Qt::LeftButton);
        if (!waitFor([&] { return !openSheet() && !model->showingCleanup(); }))
            return fail("the sheet stayed open");
        std::fflush(stdout);

        quillstead.quit();
        if (!waitFor([&] { return !quillstead.mainWindow()->isVisible(); }, 10'000)) status = fail("no quit");
    }
    removeTranslations();
    return status;
}
