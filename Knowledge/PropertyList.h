#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quill {

// One value of an XML property list. Other encodings of property lists are not read.
class PropertyList {
  public:
    using Date = std::chrono::system_clock::time_point;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;
    struct Integer {
        bool negative = false;
        uint64_t magnitude = 0;
    };
    struct Data {
        std::string base64;
    };

    PropertyList() = default;
    template <typename T> explicit PropertyList(T value) : value_(std::move(value)) {}

    // None unless the bytes are a well-formed XML property list with one top-level value.
    static std::optional<PropertyList> parse(std::string_view bytes);

    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const Date* date() const { return std::get_if<Date>(&value_); }
    // An integer or real value read as unsigned 64-bit: negative values give 0, reals are
    // truncated and clamped. None for any other type.
    std::optional<uint64_t> unsignedNumber() const;

    // The value under a key of a dictionary; null when this is no dictionary or lacks the key.
    const PropertyList* operator[](std::string_view key) const;
    const std::string* stringAt(std::string_view key) const;

  private:
    std::variant<std::monostate, std::string, Integer, double, bool, Date, Data, Array, Dictionary> value_;
};

// An ISO 8601 date and time: YYYY-MM-DDTHH:MM:SS, optional fraction, then "Z" or an offset
// (+HH:MM, +HHMM, +HH). None for anything else.
std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text);

} // namespace quill
