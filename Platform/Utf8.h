#pragma once

#include <string>
#include <string_view>

namespace quill {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
// Valid input comes back byte for byte.
std::string repairUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view bytes);

} // namespace quill
