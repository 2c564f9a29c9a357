#include "Platform/FormatBytes.h"

#include "Platform/Localization.h"

#include <atomic>
#include <clocale>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace quill {

namespace {

struct Unit {
    const char* key;  // "%@" stands for the number
    uint64_t divisor; // bytes per unit divided by 10^fractionDigits
    int fractionDigits;
};

// kB to PB. The divisor leaves `fractionDigits` decimal digits in the quotient.
constexpr Unit units[] = {
    {QUILL_TRANSLATE_NOOP("FormatBytes", "%@ kB"), 1'000ull, 0},
    {QUILL_TRANSLATE_NOOP("FormatBytes", "%@ MB"), 100'000ull, 1},
    {QUILL_TRANSLATE_NOOP("FormatBytes", "%@ GB"), 10'000'000ull, 2},
    {QUILL_TRANSLATE_NOOP("FormatBytes", "%@ TB"), 10'000'000'000ull, 2},
    {QUILL_TRANSLATE_NOOP("FormatBytes", "%@ PB"), 10'000'000'000'000ull, 2},
};

// bytes / divisor rounded half to even, exactly.
uint64_t roundedQuotient(uint64_t bytes, uint64_t divisor) {
    uint64_t quotient = bytes / divisor;
    uint64_t remainder = bytes % divisor;
    uint64_t twice = remainder * 2; // divisor <= 10^13, so no overflow
    if (twice > divisor || (twice == divisor && quotient % 2 == 1)) ++quotient;
    return quotient;
}

std::string groupedInteger(uint64_t value, const NumberSeparators& separators) {
    std::string digits = std::to_string(value);
    if (separators.thousands.empty() || separators.grouping.empty()) return digits;
    // Split from the right into groups whose sizes the grouping string gives.
    std::string out;
    size_t remaining = digits.size();
    size_t groupIndex = 0;
    int groupSize = static_cast<unsigned char>(separators.grouping[0]);
    std::vector<std::string> groups;
    while (remaining > 0) {
        if (groupSize <= 0 || groupSize == std::numeric_limits<char>::max() ||
            static_cast<size_t>(groupSize) >= remaining) {
            groups.push_back(digits.substr(0, remaining));
            break;
        }
        groups.push_back(
            digits.substr(remaining - static_cast<size_t>(groupSize), static_cast<size_t>(groupSize)));
        remaining -= static_cast<size_t>(groupSize);
        if (groupIndex + 1 < separators.grouping.size()) {
            ++groupIndex;
            groupSize = static_cast<unsigned char>(separators.grouping[groupIndex]);
        }
    }
    for (size_t i = groups.size(); i-- > 0;) {
        out += groups[i];
        if (i > 0) out += separators.thousands;
    }
    return out;
}

std::string fill(std::string_view key, const std::string& number) {
    std::string text = translate("FormatBytes", key);
    size_t at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, number);
    return text;
}

} // namespace

NumberSeparators currentNumberSeparators() {
    NumberSeparators separators;
    if (const lconv* conv = std::localeconv()) {
        if (conv->decimal_point && *conv->decimal_point) separators.decimalPoint = conv->decimal_point;
        if (conv->thousands_sep) separators.thousands = conv->thousands_sep;
        if (conv->grouping) separators.grouping = conv->grouping;
    }
    return separators;
}

namespace {

std::atomic<const NumberSeparators*> chosenSeparators{nullptr};

// Every choice stays alive to the end: another thread may still be formatting with an earlier one.
std::mutex choicesMutex;
std::vector<std::unique_ptr<const NumberSeparators>> choices;

} // namespace

void setNumberSeparators(std::optional<NumberSeparators> separators) {
    const NumberSeparators* chosen = nullptr;
    if (separators) {
        std::lock_guard lock(choicesMutex);
        choices.push_back(std::make_unique<const NumberSeparators>(std::move(*separators)));
        chosen = choices.back().get();
    }
    chosenSeparators.store(chosen, std::memory_order_release);
}

std::string formatBytes(uint64_t bytes) {
    if (const NumberSeparators* chosen = chosenSeparators.load(std::memory_order_acquire))
        return formatBytes(bytes, *chosen);
    // localeconv() may not run beside other threads, and render threads format sizes: the
    // separators are read once, on first use (the program sets its locale before that).
    static const NumberSeparators separators = currentNumberSeparators();
    return formatBytes(bytes, separators);
}

std::string formatBytes(uint64_t bytes, const NumberSeparators& separators) {
    constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (bytes > largest) bytes = largest;
    if (bytes == 0) return fill(QUILL_TRANSLATE_NOOP("FormatBytes", "Zero kB"), {});
    if (bytes < 999)
        return fill(bytes == 1 ? QUILL_TRANSLATE_NOOP("FormatBytes", "%@ byte")
                               : QUILL_TRANSLATE_NOOP("FormatBytes", "%@ bytes"),
                    groupedInteger(bytes, separators));

    // The smallest unit whose rounded value stays below 1000 (PB takes everything above).
    size_t index = 0;
    uint64_t scaled = 0;
    for (;; ++index) {
        const Unit& unit = units[index];
        scaled = roundedQuotient(bytes, unit.divisor);
        uint64_t limit = 1000;
        for (int i = 0; i < unit.fractionDigits; ++i)
            limit *= 10;
        if (scaled < limit || index + 1 == std::size(units)) break;
    }
    const Unit& unit = units[index];
    uint64_t power = 1;
    for (int i = 0; i < unit.fractionDigits; ++i)
        power *= 10;
    uint64_t whole = scaled / power;
    uint64_t fraction = scaled % power;
    int digits = unit.fractionDigits;
    while (digits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    std::string number = groupedInteger(whole, separators);
    if (digits > 0) {
        std::string fractionText = std::to_string(fraction);
        number += separators.decimalPoint;
        number.append(static_cast<size_t>(digits) - fractionText.size(), '0');
        number += fractionText;
    }
    return fill(unit.key, number);
}

} // namespace quill
