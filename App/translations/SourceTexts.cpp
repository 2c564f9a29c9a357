#include "App/translations/SourceTexts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace quill::sourcetexts {

namespace {

// A rough C++ lexer: enough to find calls, their arguments and the values of string literals.
struct Token {
    enum Kind { identifier, string, number, punct } kind;
    std::string text; // a string literal's decoded value
};

bool identStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool identChar(char c) {
    return identStart(c) || (c >= '0' && c <= '9');
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

void appendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the literal whose opening quote is at `at`; leaves `at` after its closing quote.
std::string quotedLiteral(std::string_view s, size_t& at) {
    std::string out;
    ++at;
    while (at < s.size() && s[at] != '"') {
        char c = s[at++];
        if (c != '\\' || at >= s.size()) {
            out += c;
            continue;
        }
        char e = s[at++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            uint32_t value = 0;
            while (at < s.size() && hexValue(s[at]) >= 0)
                value = value * 16 + static_cast<uint32_t>(hexValue(s[at++]));
            out += static_cast<char>(value);
            break;
        }
        case 'u':
        case 'U': {
            uint32_t value = 0;
            for (int i = 0; i < (e == 'u' ? 4 : 8) && at < s.size() && hexValue(s[at]) >= 0; ++i)
                value = value * 16 + static_cast<uint32_t>(hexValue(s[at++]));
            appendUtf8(out, value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint32_t value = static_cast<uint32_t>(e - '0');
                for (int i = 0; i < 2 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++i)
                    value = value * 8 + static_cast<uint32_t>(s[at++] - '0');
                out += static_cast<char>(value);
            } else {
                out += e; // \" \' \\ \?
            }
        }
    }
    ++at;
    return out;
}

// R"delim(...)delim" with `at` on the opening quote.
std::string rawLiteral(std::string_view s, size_t& at) {
    size_t open = s.find('(', at);
    if (open == std::string_view::npos) {
        at = s.size();
        return {};
    }
    std::string close = ")" + std::string(s.substr(at + 1, open - at - 1)) + "\"";
    size_t end = s.find(close, open);
    if (end == std::string_view::npos) end = s.size();
    std::string out(s.substr(open + 1, end - open - 1));
    at = std::min(s.size(), end + close.size());
    return out;
}

std::vector<Token> lex(std::string_view s) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < s.size()) {
        char c = s[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
        } else if (s.substr(at, 2) == "//") {
            at = s.find('\n', at);
            if (at == std::string_view::npos) at = s.size();
        } else if (s.substr(at, 2) == "/*") {
            at = s.find("*/", at + 2);
            at = at == std::string_view::npos ? s.size() : at + 2;
        } else if (identStart(c)) {
            size_t start = at;
            while (at < s.size() && identChar(s[at]))
                ++at;
            std::string word(s.substr(start, at - start));
            bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if ((prefix || raw) && at < s.size() && s[at] == '"')
                tokens.push_back({Token::string, raw ? rawLiteral(s, at) : quotedLiteral(s, at)});
            else
                tokens.push_back({Token::identifier, std::move(word)});
        } else if (digit(c) || (c == '.' && at + 1 < s.size() && digit(s[at + 1]))) {
            // A pp-number, with digit separators (1'000) and exponent signs.
            size_t start = at;
            while (at < s.size()) {
                char d = s[at];
                if (identChar(d) || d == '.' || (d == '\'' && at + 1 < s.size() && identChar(s[at + 1]))) {
                    ++at;
                } else if ((d == '+' || d == '-') &&
                           std::string_view("eEpP").find(s[at - 1]) != std::string_view::npos) {
                    ++at;
                } else {
                    break;
                }
            }
            tokens.push_back({Token::number, std::string(s.substr(start, at - start))});
        } else if (c == '"') {
            tokens.push_back({Token::string, quotedLiteral(s, at)});
        } else if (c == '\'') {
            ++at;
            while (at < s.size() && s[at] != '\'')
                at += s[at] == '\\' ? 2 : 1;
            ++at;
            tokens.push_back({Token::number, "'"});
        } else if (s.substr(at, 2) == "::" || s.substr(at, 2) == "->") {
            tokens.push_back({Token::punct, std::string(s.substr(at, 2))});
            at += 2;
        } else {
            tokens.push_back({Token::punct, std::string(1, c)});
            ++at;
        }
    }
    return tokens;
}

bool isPunct(const std::vector<Token>& tokens, size_t i, std::string_view text) {
    return i < tokens.size() && tokens[i].kind == Token::punct && tokens[i].text == text;
}

// The index of the bracket that closes the one at `open`.
size_t matching(const std::vector<Token>& tokens, size_t open) {
    const std::string& opening = tokens[open].text;
    const std::string closing = opening == "(" ? ")" : opening == "{" ? "}" : "]";
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::punct) continue;
        if (tokens[i].text == opening) ++depth;
        if (tokens[i].text == closing && --depth == 0) return i;
    }
    return tokens.size();
}

using Range = std::pair<size_t, size_t>; // [first, last)

// The arguments between the brackets at `open` and `close`, split at top-level commas.
std::vector<Range> arguments(const std::vector<Token>& tokens, size_t open, size_t close) {
    std::vector<Range> out;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
        const Token& t = tokens[i];
        if (t.kind != Token::punct) continue;
        if (t.text == "(" || t.text == "{" || t.text == "[") ++depth;
        if (t.text == ")" || t.text == "}" || t.text == "]") --depth;
        if (t.text == "," && depth == 0) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < close) out.emplace_back(start, close);
    return out;
}

// Whether the name at `i` followed by "(" begins a function's definition or declaration
// rather than a call: a type (or a qualified name after a type) stands before it.
bool declares(const std::vector<Token>& tokens, size_t i) {
    while (i >= 2 && isPunct(tokens, i - 1, "::") && tokens[i - 2].kind == Token::identifier)
        i -= 2;
    if (i == 0) return false;
    const Token& before = tokens[i - 1];
    static const std::set<std::string> statements{"return", "else",   "co_return", "co_yield",
                                                  "throw",  "case",   "new",       "delete",
                                                  "do",     "sizeof", "emit",      "Q_EMIT"};
    if (before.kind == Token::identifier) return !statements.contains(before.text);
    return before.kind == Token::punct && (before.text == "*" || before.text == "&" || before.text == ">");
}

// A function that hands one of its parameters to the translator as the key.
struct Hook {
    std::optional<std::string> context; // fixed, or taken from the argument `contextArgument`
    size_t contextArgument = 0;
    size_t keyArgument = 0;
    bool wrapper = true; // false for translate() itself
};

struct Function {
    std::string name;
    std::vector<std::string> parameters;
    size_t bodyOpen;
    size_t bodyClose;
};

struct Analysed {
    std::string path;
    bool engine;
    std::vector<Token> tokens;
    std::vector<Function> functions;
    std::map<std::string, std::string> constants; // name = "text";
    std::map<std::string, Hook> hooks;            // defined in this .cpp file
};

bool isHeader(const std::string& path) {
    return path.ends_with(".h");
}

void analyse(Analysed& file) {
    const auto& tokens = file.tokens;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind == Token::identifier && isPunct(tokens, i + 1, "=") && i + 2 < tokens.size() &&
            tokens[i + 2].kind == Token::string) {
            std::string value;
            size_t j = i + 2;
            for (; j < tokens.size() && tokens[j].kind == Token::string; ++j)
                value += tokens[j].text;
            if (isPunct(tokens, j, ";")) file.constants[tokens[i].text] = value;
        }
        if (tokens[i].kind != Token::identifier || !isPunct(tokens, i + 1, "(") || !declares(tokens, i))
            continue;
        size_t close = matching(tokens, i + 1);
        size_t body = close + 1;
        while (body < tokens.size() && tokens[body].kind == Token::identifier &&
               (tokens[body].text == "const" || tokens[body].text == "noexcept" ||
                tokens[body].text == "override"))
            ++body;
        if (!isPunct(tokens, body, "{")) continue;
        Function function{tokens[i].text, {}, body, matching(tokens, body)};
        for (auto [first, last] : arguments(tokens, i + 1, close)) {
            std::string name;
            for (size_t k = first; k < last && !isPunct(tokens, k, "="); ++k)
                if (tokens[k].kind == Token::identifier) name = tokens[k].text;
            function.parameters.push_back(name);
        }
        file.functions.push_back(std::move(function));
    }
}

bool singleIdentifier(const std::vector<Token>& tokens, Range range, std::string& name) {
    if (range.second != range.first + 1 || tokens[range.first].kind != Token::identifier) return false;
    name = tokens[range.first].text;
    return true;
}

bool singleString(const std::vector<Token>& tokens, Range range, std::string& value) {
    if (range.first == range.second) return false;
    value.clear();
    for (size_t k = range.first; k < range.second; ++k) {
        if (tokens[k].kind != Token::string) return false;
        value += tokens[k].text;
    }
    return true;
}

const Hook* visibleHook(const std::map<std::string, Hook>& global, const Analysed& file,
                        const std::string& name) {
    if (auto it = file.hooks.find(name); it != file.hooks.end()) return &it->second;
    if (auto it = global.find(name); it != global.end()) return &it->second;
    return nullptr;
}

// Finds the functions that pass a parameter on as a key, until no new one turns up.
void findHooks(std::vector<Analysed>& files, std::map<std::string, Hook>& global) {
    for (bool changed = true; changed;) {
        changed = false;
        for (Analysed& file : files) {
            auto& scope = isHeader(file.path) ? global : file.hooks;
            for (const Function& function : file.functions) {
                if (visibleHook(global, file, function.name)) continue;
                const auto& tokens = file.tokens;
                for (size_t i = function.bodyOpen; i < function.bodyClose && !scope.contains(function.name);
                     ++i) {
                    if (tokens[i].kind != Token::identifier || !isPunct(tokens, i + 1, "(")) continue;
                    const Hook* called = visibleHook(global, file, tokens[i].text);
                    if (!called) continue;
                    auto args = arguments(tokens, i + 1, matching(tokens, i + 1));
                    auto parameter = [&](size_t argument) -> std::optional<size_t> {
                        std::string name;
                        if (argument >= args.size() || !singleIdentifier(tokens, args[argument], name))
                            return std::nullopt;
                        auto at = std::find(function.parameters.begin(), function.parameters.end(), name);
                        if (at == function.parameters.end()) return std::nullopt;
                        return static_cast<size_t>(at - function.parameters.begin());
                    };
                    auto key = parameter(called->keyArgument);
                    if (!key) continue;
                    Hook hook{called->context, 0, *key, true};
                    if (!hook.context) {
                        std::string context;
                        if (called->contextArgument < args.size() &&
                            singleString(tokens, args[called->contextArgument], context))
                            hook.context = context;
                        else if (auto index = parameter(called->contextArgument))
                            hook.contextArgument = *index;
                        else
                            continue;
                    }
                    scope[function.name] = hook;
                    changed = true;
                }
            }
        }
    }
}

// The keys of one argument: its literals (each branch of a ?: on its own), or a named constant.
std::vector<std::string> keysOf(const Analysed& file, Range range) {
    const auto& tokens = file.tokens;
    std::vector<std::string> keys;
    std::string name;
    if (singleIdentifier(tokens, range, name)) {
        if (auto it = file.constants.find(name); it != file.constants.end()) keys.push_back(it->second);
        return keys;
    }
    bool inString = false;
    for (size_t k = range.first; k < range.second; ++k) {
        if (tokens[k].kind == Token::string) {
            if (!inString) keys.emplace_back();
            keys.back() += tokens[k].text;
            inString = true;
        } else {
            inString = false;
        }
    }
    return keys;
}

// The byte formatter looks its unit words up from a table: every "%@ ..." literal there is a key.
struct KeyTable {
    std::string_view path;
    std::string_view context;
    std::string_view prefix;
};
constexpr KeyTable keyTables[] = {{"Platform/FormatBytes.cpp", "FormatBytes", "%@ "}};

} // namespace

std::vector<SourceText> scanSources(const std::vector<SourceFile>& sources) {
    std::vector<Analysed> files;
    for (const SourceFile& source : sources) {
        Analysed file{source.path, !source.path.starts_with("App/"), lex(source.text), {}, {}, {}};
        analyse(file);
        files.push_back(std::move(file));
    }
    std::map<std::string, Hook> global{{"translate", Hook{std::nullopt, 0, 1, false}}};
    findHooks(files, global);

    std::set<SourceText> found;
    for (const Analysed& file : files) {
        const auto& tokens = file.tokens;
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i].kind != Token::identifier || !isPunct(tokens, i + 1, "(") || declares(tokens, i))
                continue;
            const Hook* hook = visibleHook(global, file, tokens[i].text);
            if (!hook || (!file.engine && !hook->wrapper)) continue;
            auto args = arguments(tokens, i + 1, matching(tokens, i + 1));
            std::string context;
            if (hook->context)
                context = *hook->context;
            else if (hook->contextArgument >= args.size() ||
                     !singleString(tokens, args[hook->contextArgument], context))
                continue;
            if (hook->keyArgument >= args.size()) continue;
            for (std::string& key : keysOf(file, args[hook->keyArgument]))
                found.insert({context, std::move(key)});
        }
        for (const KeyTable& table : keyTables) {
            if (file.path != table.path) continue;
            for (const Token& token : tokens)
                if (token.kind == Token::string && token.text.starts_with(table.prefix))
                    found.insert({std::string(table.context), token.text});
        }
    }
    return {found.begin(), found.end()};
}

std::vector<SourceFile> readSources(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<SourceFile> files;
    auto add = [&](const fs::path& path) {
        std::string extension = path.extension().string();
        if (extension != ".cpp" && extension != ".h") return;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({fs::relative(path, root).generic_string(), text.str()});
    };
    auto excluded = [](const fs::path& path) {
        for (const auto& part : path)
            if (part == "tests" || part == "testing" || part == "bench") return true;
        return false;
    };
    for (const char* engine : {"Platform", "ScanCore", "Treemap", "Cleanup"}) {
        if (!fs::is_directory(root / engine)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / engine))
            if (entry.is_regular_file() && !excluded(fs::relative(entry.path(), root))) add(entry.path());
    }
    // The application as lupdate reads it: App/*.cpp and App/<folder>/*.{cpp,h}.
    for (const auto& entry : fs::directory_iterator(root / "App")) {
        if (entry.is_regular_file()) add(entry.path());
        if (!entry.is_directory() || excluded(fs::relative(entry.path(), root))) continue;
        for (const auto& inner : fs::directory_iterator(entry.path()))
            if (inner.is_regular_file() && inner.path().filename() != fs::path(generatedPath).filename())
                add(inner.path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

namespace {

std::string cLiteral(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                out += octal;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

} // namespace

std::string generatedFile(const std::vector<SourceText>& texts) {
    std::string out = "// Generated by scripts/update-translations from the sources; do not edit.\n"
                      "// The texts that reach the translator at run time where lupdate cannot see them:\n"
                      "// the engines' keys for the translation hook and the views' wrapped lookups.\n"
                      "// Read by lupdate only, never compiled.\n"
                      "// clang-format off\n"
                      "#include <QtGlobal>\n\n"
                      "static const char* const runtimeTexts[] = {\n";
    for (const SourceText& text : texts)
        out += "    QT_TRANSLATE_NOOP(" + cLiteral(text.context) + ", " + cLiteral(text.key) + "),\n";
    out += "};\n// clang-format on\n";
    return out;
}

std::vector<SourceText> listedTexts(std::string_view fileText) {
    std::vector<Token> tokens = lex(fileText);
    std::set<SourceText> listed;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != Token::identifier || tokens[i].text != "QT_TRANSLATE_NOOP" ||
            !isPunct(tokens, i + 1, "("))
            continue;
        auto args = arguments(tokens, i + 1, matching(tokens, i + 1));
        SourceText text;
        if (args.size() == 2 && singleString(tokens, args[0], text.context) &&
            singleString(tokens, args[1], text.key))
            listed.insert(std::move(text));
    }
    return {listed.begin(), listed.end()};
}

} // namespace quill::sourcetexts
