#include "Knowledge/ShellQuote.h"

namespace quill {

namespace {

bool isPlainWordCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '.': case '_': case '-': case '/': case ':': case '@': case '%': case '+': case '=': case ',':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string shellQuote(std::string_view value) {
    bool plain = !value.empty();
    for (char c : value)
        if (!isPlainWordCharacter(c)) {
            plain = false;
            break;
        }
    if (plain) return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out.push_back('\'');
    for (char c : value) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

} // namespace quill
