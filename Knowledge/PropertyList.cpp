#include "Knowledge/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

namespace quill {

namespace {

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string_view trimmed(std::string_view text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::optional<PropertyList::Integer> parseInteger(std::string_view text) {
    text = trimmed(text);
    PropertyList::Integer integer;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        integer.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!isDigits(text)) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer.magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (integer.magnitude == 0) integer.negative = false;
    return integer;
}

std::optional<double> parseReal(std::string_view text) {
    std::string copy(trimmed(text));
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<PropertyList> parseValue(const pugi::xml_node& node, int depth);

std::optional<PropertyList> parseDictionary(const pugi::xml_node& node, int depth) {
    PropertyList::Dictionary dictionary;
    std::optional<std::string> key;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (!key) {
            if (std::strcmp(child.name(), "key") != 0) return std::nullopt;
            key = child.text().get();
            continue;
        }
        auto value = parseValue(child, depth + 1);
        if (!value) return std::nullopt;
        dictionary.insert_or_assign(std::move(*key), std::move(*value));
        key.reset();
    }
    if (key) return std::nullopt; // a key without a value
    return PropertyList(std::move(dictionary));
}

std::optional<PropertyList> parseValue(const pugi::xml_node& node, int depth) {
    if (depth > 256) return std::nullopt; // nesting no tool writes; keeps the stack bounded
    std::string_view name = node.name();
    if (name == "dict") return parseDictionary(node, depth);
    if (name == "array") {
        PropertyList::Array array;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            auto value = parseValue(child, depth + 1);
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
        }
        return PropertyList(std::move(array));
    }
    if (name == "string") return PropertyList(std::string(node.text().get()));
    if (name == "true") return PropertyList(true);
    if (name == "false") return PropertyList(false);
    if (name == "integer") {
        auto integer = parseInteger(node.text().get());
        if (!integer) return std::nullopt;
        return PropertyList(*integer);
    }
    if (name == "real") {
        auto real = parseReal(node.text().get());
        if (!real) return std::nullopt;
        return PropertyList(*real);
    }
    if (name == "date") {
        auto date = parseIso8601(trimmed(node.text().get()));
        if (!date) return std::nullopt;
        return PropertyList(*date);
    }
    if (name == "data") return PropertyList(PropertyList::Data{node.text().get()});
    return std::nullopt;
}

} // namespace

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    pugi::xml_document document;
    // No entity expansion beyond the XML built-ins; the document type declaration is skipped.
    auto parsed = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) return std::nullopt;
    pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "plist") != 0) return std::nullopt;
    std::optional<PropertyList> value;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (value) return std::nullopt; // more than one top-level value
        value = parseValue(child, 0);
        if (!value) return std::nullopt;
    }
    return value;
}

std::optional<uint64_t> PropertyList::unsignedNumber() const {
    if (const auto* integer = std::get_if<Integer>(&value_))
        return integer->negative ? 0 : integer->magnitude;
    if (const auto* real = std::get_if<double>(&value_)) {
        if (!(*real > 0)) return 0; // negative, zero or NaN
        if (*real >= 18446744073709551615.0) return UINT64_MAX;
        return static_cast<uint64_t>(*real);
    }
    return std::nullopt;
}

const PropertyList* PropertyList::operator[](std::string_view key) const {
    const auto* map = dictionary();
    if (!map) return nullptr;
    auto found = map->find(key);
    return found == map->end() ? nullptr : &found->second;
}

const std::string* PropertyList::stringAt(std::string_view key) const {
    const PropertyList* value = (*this)[key];
    return value ? value->string() : nullptr;
}

std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text) {
    using namespace std::chrono;
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto field = [&](size_t at, size_t length) { return text.substr(at, length); };
    for (auto [at, length] : {std::pair{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
        if (!isDigits(field(at, length))) return std::nullopt;
    const year_month_day day{year(number(field(0, 4))), month(static_cast<unsigned>(number(field(5, 2)))),
                             std::chrono::day(static_cast<unsigned>(number(field(8, 2))))};
    const int hh = number(field(11, 2)), mm = number(field(14, 2)), ss = number(field(17, 2));
    if (!day.ok() || hh > 23 || mm > 59 || ss > 60) return std::nullopt;

    std::string_view rest = text.substr(19);
    nanoseconds fraction{0};
    if (!rest.empty() && (rest[0] == '.' || rest[0] == ',')) {
        size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 1) return std::nullopt;
        std::string_view fractionDigits = rest.substr(1, std::min<size_t>(digits - 1, 9));
        long long value = 0;
        for (char c : fractionDigits)
            value = value * 10 + (c - '0');
        for (size_t i = fractionDigits.size(); i < 9; ++i)
            value *= 10;
        fraction = nanoseconds(value);
        rest.remove_prefix(digits);
    }
    minutes offset{0};
    if (rest == "Z" || rest == "z") {
    } else if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        std::string_view zone = rest.substr(1);
        int zoneHours = 0, zoneMinutes = 0;
        if (zone.size() == 2 && isDigits(zone)) {
            zoneHours = number(zone);
        } else if (zone.size() == 4 && isDigits(zone)) {
            zoneHours = number(zone.substr(0, 2));
            zoneMinutes = number(zone.substr(2));
        } else if (zone.size() == 5 && zone[2] == ':' && isDigits(zone.substr(0, 2)) &&
                   isDigits(zone.substr(3))) {
            zoneHours = number(zone.substr(0, 2));
            zoneMinutes = number(zone.substr(3));
        } else {
            return std::nullopt;
        }
        if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
        offset = minutes(zoneHours * 60 + zoneMinutes);
        if (rest[0] == '-') offset = -offset;
    } else {
        return std::nullopt;
    }
    // In whole seconds first: the clock's nanoseconds reach only 1677 to 2262, and a date beyond
    // them would wrap into another date. Such a date is unknown.
    const sys_seconds whole = sys_days(day) + hours(hh) + minutes(mm) + seconds(ss) - offset;
    const auto limit = duration_cast<seconds>(system_clock::duration::max()) - seconds(1);
    if (whole.time_since_epoch() > limit || whole.time_since_epoch() < -limit) return std::nullopt;
    return time_point_cast<system_clock::duration>(whole) + duration_cast<system_clock::duration>(fraction);
}

} // namespace quill
