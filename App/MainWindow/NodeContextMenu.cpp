#include "App/MainWindow/NodeContextMenu.h"

#include "App/Widgets/Icons.h"

#include <QAction>
#include <QCoreApplication>

namespace quill {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("NodeContextMenu", source);
}

QAction* addItem(QMenu& menu, const char* title, const char* symbol) {
    QAction* action = menu.addAction(symbolIcon(QString::fromLatin1(symbol)), text(title));
    action->setShortcut({});
    return action;
}

} // namespace

void fillNodeContextMenu(QMenu& menu, AppModel& model, NodeId node) {
    AppModel* m = &model;
    const FileTree* tree = model.tree();
    const bool isFolder = tree && tree->kind(node) == NodeKind::directory;
    const auto run = [m](QAction* action, auto handler) {
        QObject::connect(action, &QAction::triggered, m, handler);
    };

    if (isFolder)
        run(addItem(menu, "Open in File Manager", "folder"), [m, node] { m->revealInFinder(node); });
    run(addItem(menu, "Show in File Manager", "magnifyingglass"), [m, node] { m->showInFinder(node); });
    run(addItem(menu, "Preview", "eye"), [m, node] {
        m->select(node);
        m->toggleQuickLook(node);
    });
    run(addItem(menu, "Copy Path", "doc.on.doc"), [m, node] { m->copyPath(node); });
    menu.addSeparator();

    const CleanupItem* covering = model.basketItem(node);
    if (covering && covering->node == node) {
        run(addItem(menu, "Remove from Clean Up", "arrow.uturn.backward"),
            [m, node] { m->removeFromBasket(node); });
    } else if (covering) {
        addItem(menu, "Folder Above Is in Clean Up", "trash")->setEnabled(false);
    } else {
        QAction* add = addItem(menu, "Add to Clean Up", "trash");
        if (std::optional<QString> refusal = model.cleanupRefusal(node)) {
            add->setEnabled(false);
            add->setToolTip(*refusal);
        }
        run(add, [m, node] { m->addToBasket({node}); });
    }
    menu.addSeparator();

    if (isFolder && !tree->children(node).empty() && node != model.treemapRoot())
        run(addItem(menu, "Zoom Treemap Here", "plus.magnifyingglass"), [m, node] { m->zoomTo(node); });
    if (model.canZoomOut()) {
        run(addItem(menu, "Zoom Out", "minus.magnifyingglass"), [m] { m->zoomOut(); });
        run(addItem(menu, "Zoom to Top", "arrow.up.to.line"), [m] { m->zoomToTop(); });
    }
    // Tooltips of disabled items tell why they are off.
    menu.setToolTipsVisible(true);
}

} // namespace quill
