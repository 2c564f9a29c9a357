#pragma once

#include <optional>
#include <string_view>

namespace quill {

// How safe removing an item is, from least to most cautious.
enum class Safety { safe = 0, regenerates = 1, caution = 2, keep = 3 };

constexpr std::string_view safetyName(Safety safety) {
    switch (safety) {
    case Safety::safe: return "safe";
    case Safety::regenerates: return "regenerates";
    case Safety::caution: return "caution";
    case Safety::keep: return "keep";
    }
    return "keep";
}

// The case name exactly ("safe", "regenerates", "caution", "keep"); none for anything else.
constexpr std::optional<Safety> safetyNamed(std::string_view name) {
    for (Safety s : {Safety::safe, Safety::regenerates, Safety::caution, Safety::keep})
        if (safetyName(s) == name) return s;
    return std::nullopt;
}

} // namespace quill
