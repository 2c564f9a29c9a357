#pragma once

#include <QString>

#include <cstdint>

namespace quill {

// A byte count as the views show it.
QString formatByteCount(uint64_t bytes);

} // namespace quill
