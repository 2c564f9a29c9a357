#pragma once

#include <string>
#include <string_view>

namespace quill {

// The value as one shell word: a non-empty value of ASCII letters, digits and "._-/:@%+=,"
// stays as it is; anything else goes into single quotes, each ' written as '\''.
std::string shellQuote(std::string_view value);

} // namespace quill
