#pragma once

#include "Platform/Localization.h"

#include <string>

namespace quill {

// A user text of the scan engine with one inserted value.
inline std::string scanText(std::string_view key, std::string_view value) {
    return fillPlaceholders(translate("ScanCore", key), {value});
}

} // namespace quill
