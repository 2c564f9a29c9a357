#include "App/Widgets/Support.h"

#include "Platform/FormatBytes.h"

namespace quill {

QString formatByteCount(uint64_t bytes) { return QString::fromStdString(formatBytes(bytes)); }

} // namespace quill
