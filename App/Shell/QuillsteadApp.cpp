#include "App/Shell/QuillsteadApp.h"

namespace quill {

QuillsteadApp::QuillsteadApp(QObject* parent) : QObject(parent) {}

} // namespace quill
