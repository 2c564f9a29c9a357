#include "Knowledge/Version.h"

#include <charconv>
#include <functional>

namespace quill {

std::optional<Version> Version::parse(std::string_view text) {
    Version version;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        std::string_view part = text.substr(start, dot - start);
        if (!part.empty()) {
            std::string_view digits = part;
            if (digits.front() == '+') digits.remove_prefix(1); // from_chars takes "-" but not "+"
            if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && part.front() == '+'))
                return std::nullopt;
            int64_t value = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            version.parts.push_back(value);
        }
        start = dot + 1;
    }
    if (version.parts.empty()) return std::nullopt;
    version.description = std::string(text);
    return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    size_t length = std::max(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < length; ++i) {
        int64_t x = i < a.parts.size() ? a.parts[i] : 0;
        int64_t y = i < b.parts.size() ? b.parts[i] : 0;
        if (x != y) return x <=> y;
    }
    return std::strong_ordering::equal;
}

size_t Version::hash() const noexcept {
    size_t count = parts.size();
    while (count > 0 && parts[count - 1] == 0)
        --count;
    size_t seed = std::hash<size_t>()(count);
    for (size_t i = 0; i < count; ++i)
        seed ^= std::hash<int64_t>()(parts[i]) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    return seed;
}

} // namespace quill
