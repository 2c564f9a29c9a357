#include "App/Shell/AppIcon.h"

// The resources of a static library must be registered by hand, outside any namespace.
static void registerShellResources() {
    Q_INIT_RESOURCE(Shell);
}

namespace quill {

QIcon quillsteadIcon() {
    static const bool registered = (registerShellResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/quillstead/quillstead.svg"));
}

} // namespace quill
