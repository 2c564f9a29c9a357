#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quill {

// Placeholder name -> value, as a path pattern captured them (and detectors added).
using Captures = std::map<std::string, std::string, std::less<>>;

struct ExpandedTemplate {
    std::string text;
    bool complete = true; // false when some placeholder had no capture and was kept as written
    bool operator==(const ExpandedTemplate&) const = default;
};

// Fills every {name} of the template from the captures. Inserted values are not scanned again.
ExpandedTemplate expandTemplate(std::string_view templateText, const Captures& captures);

// True when a "{" of a command template would not stand as a plain shell word: inside single
// or double quotes, inside backticks or inside $( ). Such commands are never offered.
bool hasQuotedPlaceholder(std::string_view text);

} // namespace quill
