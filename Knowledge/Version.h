#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A dotted version number, compared part by part with missing parts counted as 0.
struct Version {
    std::vector<int64_t> parts;
    std::string description; // the text it was read from

    // Absent unless the text is a dotted list of signed 64-bit decimal integers (empty parts
    // between dots are dropped: "1..2" reads as 1.2).
    static std::optional<Version> parse(std::string_view text);

    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    // Equal when neither is less: 1.2 == 1.2.0.
    friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

    size_t hash() const noexcept;
    const std::string& text() const { return description; }
};

} // namespace quill

template <> struct std::hash<quill::Version> {
    size_t operator()(const quill::Version& version) const noexcept { return version.hash(); }
};
