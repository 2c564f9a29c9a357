#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// The separators a number is written with.
struct NumberSeparators {
    std::string decimalPoint = ".";
    std::string thousands; // empty: no grouping
    std::string grouping;  // as localeconv's: sizes of the groups from the right, last one repeats
};

// The separators of the current C locale (LC_NUMERIC). Calls localeconv(), which is not
// thread-safe: call it where no other thread can change or read the locale.
NumberSeparators currentNumberSeparators();

// A byte count as a file manager shows it, its unit words looked up through the translation
// hook (context "FormatBytes", English keys such as "%@ bytes" and "Zero kB"): decimal units from bytes to
// PB, "Zero kB" for 0, no fraction digits for bytes and kB, at most one for MB and at most two above,
// trailing zeros dropped, rounded half to even. Counts above the largest signed 64-bit value are formatted as
// that value.
// The first form uses the separators of the locale at its first call, read once, so that it
// may be called from any thread.
std::string formatBytes(uint64_t bytes);
std::string formatBytes(uint64_t bytes, const NumberSeparators& separators);

// Makes the first form use `separators` instead of the locale's (the application passes those of
// the language it shows); std::nullopt goes back to the locale's. Call before other threads
// format sizes.
void setNumberSeparators(std::optional<NumberSeparators> separators);

} // namespace quill
