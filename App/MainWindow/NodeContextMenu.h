#pragma once

#include "App/Model/AppModel.h"

#include <QMenu>

namespace quill {

// Fills a freshly made menu with the actions for one node: the file manager, the preview,
// copying the path, its Clean Up entry and zooming the treemap. The model is read once, now;
// the actions hold only the model and the node, so they act on this node whatever the
// selection does while the menu is open. No action has a shortcut.
void fillNodeContextMenu(QMenu& menu, AppModel& model, NodeId node);

} // namespace quill
