#pragma once

#include <QIcon>

namespace quill {

// The program's own icon, from the resources.
QIcon quillsteadIcon();

} // namespace quill
