#include "App/MainWindow/NodeContextMenu.h"

#include "App/Widgets/Icons.h"

#include <QAction>
#include <QCoreApplication>

namespace quill {

namespace {

// `title` is marked where it is written, for the catalogue.
QAction* addItem(QMenu& menu, const char* title, const char* symbol) {
    QAction* action = menu.addAction(symbolIcon(QString::fromLatin1(symbol)),
                                     QCoreApplication::translate("NodeContextMenu", title));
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
        run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Open in File Manager"), "folder"),
            [m, node] { m->revealInFinder(node); });
    run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Show in File Manager"), "magnifyingglass"),
        [m, node] { m->showInFinder(node); });
    run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Preview"), "eye"), [m, node] {
        m->select(node);
        m->toggleQuickLook(node);
    });
    run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Copy Path"), "doc.on.doc"),
        [m, node] { m->copyPath(node); });
    menu.addSeparator();

    const CleanupItem* covering = model.basketItem(node);
    if (covering && covering->node == node) {
        run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Remove from Clean Up"),
                    "arrow.uturn.backward"),
            [m, node] { m->removeFromBasket(node); });
    } else if (covering) {
        addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Folder Above Is in Clean Up"), "trash")
            ->setEnabled(false);
    } else {
        QAction* add = addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Add to Clean Up"), "trash");
        if (std::optional<QString> refusal = model.cleanupRefusal(node)) {
            add->setEnabled(false);
            add->setToolTip(*refusal);
        }
        run(add, [m, node] { m->addToBasket({node}); });
    }
    menu.addSeparator();

    if (isFolder && !tree->children(node).empty() && node != model.treemapRoot())
        run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Zoom Treemap Here"), "plus.magnifyingglass"),
            [m, node] { m->zoomTo(node); });
    if (model.canZoomOut()) {
        run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Zoom Out"), "minus.magnifyingglass"),
            [m] { m->zoomOut(); });
        run(addItem(menu, QT_TRANSLATE_NOOP("NodeContextMenu", "Zoom to Top"), "arrow.up.to.line"),
            [m] { m->zoomToTop(); });
    }
    // Tooltips of disabled items tell why they are off.
    menu.setToolTipsVisible(true);
}

} // namespace quill
