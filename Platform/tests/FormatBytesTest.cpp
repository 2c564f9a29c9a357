#include "Platform/FormatBytes.h"

#include "Platform/Localization.h"

#include <clocale>
#include <gtest/gtest.h>
#include <limits>

namespace quill {
namespace {

const NumberSeparators english{".", ",", "\3"};

TEST(FormatBytes, FollowsTheFileStyleInEnglish) {
    constexpr uint64_t largest = std::numeric_limits<int64_t>::max();
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "Zero kB"},
        {1, "1 byte"},
        {998, "998 bytes"},
        {999, "1 kB"},
        {2'500, "2 kB"}, // half to even
        {3'500, "4 kB"},
        {999'499, "999 kB"},
        {999'500, "1 MB"},
        {999'999, "1 MB"},
        {1'250'000, "1.2 MB"},
        {1'350'000, "1.4 MB"},
        {2'000'000, "2 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'205'000'000, "1.2 GB"}, // trailing zero dropped
        {999'994'999'999, "999.99 GB"},
        {999'995'000'000, "1 TB"},
        {999'994'999'999'999, "999.99 TB"},
        {999'995'000'000'000, "1 PB"},
        {largest, "9,223.37 PB"},
        {largest + 1, "9,223.37 PB"},
        {std::numeric_limits<uint64_t>::max(), "9,223.37 PB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatBytes(c.bytes, english), c.text) << c.bytes;
}

TEST(FormatBytes, UsesTheLocaleSeparatorsAndTheInstalledTranslation) {
    const NumberSeparators german{",", ".", "\3"};
    EXPECT_EQ(formatBytes(1'250'000, german), "1,2 MB");
    EXPECT_EQ(formatBytes(std::numeric_limits<int64_t>::max(), german), "9.223,37 PB");

    // The C locale has no grouping.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(formatBytes(std::numeric_limits<int64_t>::max()), "9223.37 PB");
    std::setlocale(LC_NUMERIC, previous.c_str());

    setTranslationHook([](std::string_view context, std::string_view key) -> std::string {
        if (context != "FormatBytes") return std::string(key);
        if (key == "Zero kB") return "Null kB";
        if (key == "%@ bytes") return "%@ Byte";
        return std::string(key);
    });
    EXPECT_EQ(formatBytes(0, german), "Null kB");
    EXPECT_EQ(formatBytes(12, german), "12 Byte");
    EXPECT_EQ(formatBytes(2'000, german), "2 kB");
    setTranslationHook(nullptr);
    EXPECT_EQ(formatBytes(0, german), "Zero kB") << "no translator: the English key";
}

TEST(FormatBytes, ChosenSeparatorsReplaceTheLocalesUntilCleared) {
    const uint64_t bytes = std::numeric_limits<int64_t>::max();
    const std::string fromLocale = formatBytes(bytes);
    setNumberSeparators(NumberSeparators{",", ".", "\3"});
    EXPECT_EQ(formatBytes(bytes), "9.223,37 PB");
    setNumberSeparators(NumberSeparators{".", "", ""});
    EXPECT_EQ(formatBytes(bytes), "9223.37 PB");
    setNumberSeparators(std::nullopt);
    EXPECT_EQ(formatBytes(bytes), fromLocale);
}

} // namespace
} // namespace quill
