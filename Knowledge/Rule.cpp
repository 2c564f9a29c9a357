#include "Knowledge/Rule.h"

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

namespace quill {

namespace {

template <typename Enum, size_t N>
std::optional<Enum> named(const std::array<std::pair<Enum, std::string_view>, N>& table,
                          std::string_view name) {
    for (const auto& [value, text] : table)
        if (text == name) return value;
    return std::nullopt;
}

template <typename Enum, size_t N>
std::string_view nameOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [candidate, text] : table)
        if (candidate == value) return text;
    return {};
}

constexpr std::array<std::pair<RuleCategory, std::string_view>, 15> categoryNames{{
    {RuleCategory::xcode, "xcode"},
    {RuleCategory::android, "android"},
    {RuleCategory::jetbrains, "jetbrains"},
    {RuleCategory::javascript, "javascript"},
    {RuleCategory::python, "python"},
    {RuleCategory::rust, "rust"},
    {RuleCategory::go, "go"},
    {RuleCategory::dotnet, "dotnet"},
    {RuleCategory::docker, "docker"},
    {RuleCategory::homebrew, "homebrew"},
    {RuleCategory::ai, "ai"},
    {RuleCategory::media, "media"},
    {RuleCategory::games, "games"},
    {RuleCategory::system, "system"},
    {RuleCategory::apps, "apps"},
}};

constexpr std::array<std::pair<Rule::Kind, std::string_view>, 2> kindNames{{
    {Rule::Kind::directory, "directory"},
    {Rule::Kind::file, "file"},
}};

constexpr std::array<std::pair<Rule::Suggestion, std::string_view>, 2> suggestionNames{{
    {Rule::Suggestion::always, "always"},
    {Rule::Suggestion::issues, "issues"},
}};

constexpr std::array<std::pair<Rule::DetectorType, std::string_view>, 10> detectorNames{{
    {Rule::DetectorType::olderVersion, "olderVersion"},
    {Rule::DetectorType::unused, "unused"},
    {Rule::DetectorType::projectUnused, "projectUnused"},
    {Rule::DetectorType::simulatorDevice, "simulatorDevice"},
    {Rule::DetectorType::simulatorRuntime, "simulatorRuntime"},
    {Rule::DetectorType::derivedData, "derivedData"},
    {Rule::DetectorType::androidVirtualDevice, "androidVirtualDevice"},
    {Rule::DetectorType::androidSystemImage, "androidSystemImage"},
    {Rule::DetectorType::deviceBackup, "deviceBackup"},
    {Rule::DetectorType::nvmDefault, "nvmDefault"},
}};

using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& reason) {
    throw RuleDecodingError(where.empty() ? reason : where + ": " + reason);
}

std::string keyPath(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string_view jsonTypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unsupported value";
    }
}

// Reads the keys of one JSON object; every accessor names the failing key in its error.
class ObjectReader {
  public:
    ObjectReader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object())
            fail(where_, "expected an object, found " + std::string(jsonTypeName(object_)));
    }

    // The value of a key, or null when it is missing or JSON null.
    const Json* find(std::string_view key) const {
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    const Json& required(std::string_view key) const {
        const Json* value = find(key);
        if (!value) fail(keyPath(where_, key), "required key is missing or null");
        return *value;
    }

    std::string string(std::string_view key) const { return asString(required(key), keyPath(where_, key)); }
    std::optional<std::string> optionalString(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        return asString(*value, keyPath(where_, key));
    }

    int64_t integer(std::string_view key) const { return asInteger(required(key), keyPath(where_, key)); }
    std::optional<int64_t> optionalInteger(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        return asInteger(*value, keyPath(where_, key));
    }

    std::optional<bool> optionalBoolean(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_boolean())
            fail(keyPath(where_, key), "expected true or false, found " + std::string(jsonTypeName(*value)));
        return value->get<bool>();
    }

    template <typename Enum>
    Enum enumeration(std::string_view key, std::optional<Enum> (*lookup)(std::string_view)) const {
        auto value = optionalEnumeration(key, lookup);
        if (!value) fail(keyPath(where_, key), "required key is missing or null");
        return *value;
    }

    template <typename Enum>
    std::optional<Enum> optionalEnumeration(std::string_view key,
                                            std::optional<Enum> (*lookup)(std::string_view)) const {
        auto text = optionalString(key);
        if (!text) return std::nullopt;
        auto value = lookup(*text);
        if (!value) fail(keyPath(where_, key), "\"" + *text + "\" is not a case name");
        return value;
    }

    // The elements of an array, each read by `element` with its own path.
    template <typename T, typename Read>
    std::optional<std::vector<T>> optionalArray(std::string_view key, Read&& element) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        std::string path = keyPath(where_, key);
        if (!value->is_array()) fail(path, "expected an array, found " + std::string(jsonTypeName(*value)));
        std::vector<T> result;
        result.reserve(value->size());
        for (size_t i = 0; i < value->size(); ++i)
            result.push_back(element((*value)[i], path + "[" + std::to_string(i) + "]"));
        return result;
    }

    template <typename T, typename Read> std::vector<T> array(std::string_view key, Read&& element) const {
        required(key);
        return *optionalArray<T>(key, std::forward<Read>(element));
    }

    static std::string asString(const Json& value, const std::string& where) {
        if (!value.is_string()) fail(where, "expected a string, found " + std::string(jsonTypeName(value)));
        return value.get<std::string>();
    }

    // An integer, or a number with an integral value within range (1.0 reads as 1, 1.5 fails).
    static int64_t asInteger(const Json& value, const std::string& where) {
        if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
        if (value.is_number_unsigned()) {
            uint64_t u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                fail(where, "integer out of range");
            return static_cast<int64_t>(u);
        }
        if (value.is_number_float()) {
            double d = value.get<double>();
            if (!std::isfinite(d) || std::trunc(d) != d) fail(where, "expected an integer, found a fraction");
            // 2^63 itself is out of range; every double below it converts exactly.
            if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) fail(where, "integer out of range");
            return static_cast<int64_t>(d);
        }
        fail(where, "expected an integer, found " + std::string(jsonTypeName(value)));
    }

  private:
    const Json& object_;
    std::string where_;
};

std::string stringElement(const Json& value, const std::string& where) {
    return ObjectReader::asString(value, where);
}

Rule::Command decodeCommand(const Json& value, const std::string& where) {
    ObjectReader reader(value, where);
    Rule::Command command;
    command.command = reader.string("command");
    command.explanation = reader.string("explanation");
    command.runnable = reader.optionalBoolean("runnable");
    command.admin = reader.optionalBoolean("admin");
    command.preview = reader.optionalString("preview");
    return command;
}

Rule::Link decodeLink(const Json& value, const std::string& where) {
    ObjectReader reader(value, where);
    Rule::Link link;
    link.title = reader.string("title");
    link.url = reader.string("url");
    if (!isReadableUrl(link.url)) fail(where + ".url", "\"" + link.url + "\" is not a URL");
    return link;
}

Rule::Detector decodeDetector(const Json& value, const std::string& where) {
    ObjectReader reader(value, where);
    Rule::Detector detector;
    detector.type = reader.enumeration("type", &Rule::detectorTypeNamed);
    detector.days = reader.optionalInteger("days");
    return detector;
}

Rule decodeRule(const Json& value, const std::string& where) {
    ObjectReader reader(value, where);
    Rule rule;
    rule.id = reader.string("id");
    rule.title = reader.string("title");
    rule.category = reader.enumeration("category", &ruleCategoryNamed);
    rule.paths = reader.array<std::string>("paths", stringElement);
    rule.kind = reader.optionalEnumeration("kind", &Rule::kindNamed);
    rule.safety = reader.enumeration("safety", &safetyNamed);
    rule.summary = reader.string("summary");
    rule.details = reader.optionalString("details");
    rule.advice = reader.optionalString("advice");
    rule.commands = reader.optionalArray<Rule::Command>("commands", decodeCommand);
    rule.links = reader.optionalArray<Rule::Link>("links", decodeLink);
    rule.requiresSibling = reader.optionalArray<std::string>("requiresSibling", stringElement);
    rule.family = reader.optionalString("family");
    rule.versionGroup = reader.optionalString("versionGroup");
    rule.detect = reader.optionalArray<Rule::Detector>("detect", decodeDetector);
    rule.suggest = reader.optionalEnumeration("suggest", &Rule::suggestionNamed);
    rule.groupTitle = reader.optionalString("groupTitle");
    rule.label = reader.optionalString("label");
    return rule;
}

void combine(size_t& seed, size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

template <typename T> void combineOptional(size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) combine(seed, std::hash<T>()(*value));
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string_view ruleCategoryName(RuleCategory category) {
    return nameOf(categoryNames, category);
}
std::optional<RuleCategory> ruleCategoryNamed(std::string_view name) {
    return named(categoryNames, name);
}
std::string_view Rule::kindName(Kind kind) {
    return nameOf(kindNames, kind);
}
std::optional<Rule::Kind> Rule::kindNamed(std::string_view name) {
    return named(kindNames, name);
}
std::string_view Rule::suggestionName(Suggestion suggestion) {
    return nameOf(suggestionNames, suggestion);
}
std::optional<Rule::Suggestion> Rule::suggestionNamed(std::string_view name) {
    return named(suggestionNames, name);
}
std::string_view Rule::detectorTypeName(DetectorType type) {
    return nameOf(detectorNames, type);
}
std::optional<Rule::DetectorType> Rule::detectorTypeNamed(std::string_view name) {
    return named(detectorNames, name);
}

bool isReadableUrl(std::string_view text) {
    // scheme ":" then only the characters a URL may hold (RFC 3986), with well-formed % escapes.
    size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || !isAsciiLetter(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    if (colon + 1 == text.size()) return false;
    constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = colon + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!isAsciiLetter(c) && !isAsciiDigit(c) && allowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

RuleFile RuleFile::decode(std::string_view json) {
    Json document;
    try {
        document = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& error) {
        // Parse errors, and numbers no double holds (1e400) anywhere in the file.
        throw RuleDecodingError(std::string("not valid JSON: ") + error.what());
    }
    ObjectReader reader(document, "");
    RuleFile file;
    file.schema = reader.integer("schema");
    file.rules = reader.array<Rule>("rules", decodeRule);
    return file;
}

} // namespace quill

size_t std::hash<quill::Rule::Command>::operator()(const quill::Rule::Command& command) const noexcept {
    size_t seed = 0;
    quill::combine(seed, std::hash<std::string>()(command.command));
    quill::combine(seed, std::hash<std::string>()(command.explanation));
    quill::combineOptional(seed, command.runnable);
    quill::combineOptional(seed, command.admin);
    quill::combineOptional(seed, command.preview);
    return seed;
}

size_t std::hash<quill::Rule::Link>::operator()(const quill::Rule::Link& link) const noexcept {
    size_t seed = 0;
    quill::combine(seed, std::hash<std::string>()(link.title));
    quill::combine(seed, std::hash<std::string>()(link.url));
    return seed;
}

size_t std::hash<quill::Rule::Detector>::operator()(const quill::Rule::Detector& detector) const noexcept {
    size_t seed = 0;
    quill::combine(seed, static_cast<size_t>(detector.type));
    quill::combineOptional(seed, detector.days);
    return seed;
}
