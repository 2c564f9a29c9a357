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

// Marks an engine's user text where it is written, for the catalogue's extraction (lupdate knows
// it as QT_TRANSLATE_NOOP); it stands for the text itself.
#define QUILL_TRANSLATE_NOOP(context, key) key

std::string translate(std::string_view context, std::string_view key);

// Replaces %1, %2... of a pattern with the values, in one pass (values are not rescanned).
std::string fillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace quill
