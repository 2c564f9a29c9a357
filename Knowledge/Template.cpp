#include "Knowledge/Template.h"

namespace quill {

ExpandedTemplate expandTemplate(std::string_view templateText, const Captures& captures) {
    ExpandedTemplate result;
    if (templateText.find('{') == std::string_view::npos) {
        result.text = std::string(templateText);
        return result;
    }
    std::string_view rest = templateText;
    while (!rest.empty()) {
        size_t open = rest.find('{');
        if (open == std::string_view::npos) {
            result.text.append(rest);
            break;
        }
        size_t close = rest.find('}', open + 1);
        if (close == std::string_view::npos) {
            result.text.append(rest);
            break;
        }
        result.text.append(rest.substr(0, open));
        std::string_view name = rest.substr(open + 1, close - open - 1);
        if (auto it = captures.find(name); it != captures.end()) {
            result.text.append(it->second);
        } else {
            result.text.append(rest.substr(open, close - open + 1));
            result.complete = false;
        }
        rest = rest.substr(close + 1);
    }
    return result;
}

bool hasQuotedPlaceholder(std::string_view text) {
    bool inSingle = false;
    bool inDouble = false;
    bool inBackticks = false;
    int substitutionDepth = 0; // open $( ... ) around the current character
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\' && !inSingle) {
            escaped = true;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (inSingle) {
            if (c == '{') return true;
        } else if (c == '`') {
            // A command substitution runs its text as a new command line, quotes and all.
            inBackticks = !inBackticks;
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            ++substitutionDepth;
            ++i;
        } else if (c == '(' && substitutionDepth > 0) {
            ++substitutionDepth;
        } else if (c == ')' && substitutionDepth > 0) {
            --substitutionDepth;
        } else if (c == '{' && (inDouble || inBackticks || substitutionDepth > 0)) {
            return true;
        }
    }
    return false;
}

} // namespace quill
