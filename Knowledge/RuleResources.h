#pragma once

#include <string_view>
#include <vector>

namespace quill {

// A rule file compiled into the program.
struct RuleResource {
    std::string_view fileName; // last path component, such as "python.json"
    std::string_view text;     // the whole JSON document
};

// The shipped rule files, sorted by file name: names compared by the Unicode scalar values of
// their NFC forms (no locale, no case folding), stable.
const std::vector<RuleResource>& shippedRuleFiles();

// That order of file names.
bool ruleFileNameLess(std::string_view a, std::string_view b);

} // namespace quill
