#pragma once

#include "Platform/Localization.h"

#include <string>
#include <string_view>

namespace quill {

// A user text of the cleanup engine, looked up under its English wording.
inline std::string cleanupText(std::string_view key) {
    return translate("Cleanup", key);
}

inline std::string cleanupText(std::string_view key, std::string_view value) {
    return fillPlaceholders(translate("Cleanup", key), {value});
}

} // namespace quill
