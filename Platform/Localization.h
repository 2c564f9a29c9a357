#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quill {

// The engines are Qt-free: they hand the English text (the key) of a user text to a hook
// that the application installs; without one, the English text is used.
// `context` names the engine ("ScanCore", "Cleanup"...), as the application's catalogues do.
using TranslationHook = std::string (*)(std::string_view context, std::string_view key);

void setTranslationHook(TranslationHook hook);
std::string translate(std::string_view context, std::string_view key);

// Replaces %1, %2... of a pattern with the values, in one pass (values are not rescanned).
std::string fillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace quill
