#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// Number of extended grapheme clusters of UTF-8 text (invalid bytes count as one each).
int64_t graphemeCount(std::string_view utf8);

// The NFC form of UTF-8 text; the text unchanged when it cannot be normalized.
std::string nfcNormalized(std::string_view utf8);

} // namespace quill
