#pragma once

#include <string>
#include <string_view>

namespace quill {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
// Valid input comes back byte for byte.
std::string repairUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view bytes);

// How many bytes at the end are the valid start of a character that needs more bytes; 0 when
// the text ends on a complete character or on invalid bytes.
size_t incompleteUtf8Tail(std::string_view bytes);

} // namespace quill
