#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// The separators a number is written with.
struct NumberSeparators {
    std::string decimalPoint = ".";
    std::string thousands; // empty: no grouping
    std::string grouping;  // as localeconv's: sizes of the groups from the right, last one repeats
};

// The separators of the current C locale (LC_NUMERIC).
NumberSeparators currentNumberSeparators();

// Looks up the localized form of an English key ("%@ bytes", "Zero kB"...). The application
// installs one; the default returns the key. It is called from any thread, so it must be safe
// to call concurrently; install it before the first call to formatBytes.
using ByteUnitTranslator = std::string (*)(std::string_view englishKey);
void setByteUnitTranslator(ByteUnitTranslator translator);

// A byte count as a file manager shows it: decimal units from bytes to PB, "Zero kB" for 0,
// no fraction digits for bytes and kB, at most one for MB and at most two above, trailing
// zeros dropped, rounded half to even. Counts above the largest signed 64-bit value are
// formatted as that value.
std::string formatBytes(uint64_t bytes);
std::string formatBytes(uint64_t bytes, const NumberSeparators& separators);

} // namespace quill
