#include "Platform/Utf8.h"
#include "Platform/Utf8Decoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using quill::Utf8Decoder;

namespace {

std::string decodeAll(const std::vector<std::string>& chunks) {
    Utf8Decoder decoder;
    std::string out;
    for (const std::string& chunk : chunks)
        out += decoder.decode(chunk);
    return out + decoder.finish();
}

} // namespace

TEST(Utf8Decoder, KeepsCharactersSplitBetweenChunksWhole) {
    const std::string text = "a\xC3\xA9"
                             "b\xE2\x82\xAC"
                             "c\xF0\x9F\x98\x80"
                             "d"; // é, €, an emoji
    // Every way of cutting the text in two, and byte by byte.
    for (size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(decodeAll({text.substr(0, cut), text.substr(cut)}), text) << "cut at " << cut;
    std::vector<std::string> bytes;
    for (char c : text)
        bytes.emplace_back(1, c);
    EXPECT_EQ(decodeAll(bytes), text);
}

TEST(Utf8Decoder, RepairsLikeRepairUtf8WhereverTheChunksEnd) {
    const std::string cases[] = {
        "ok\xFFok",  // a byte that never starts a character
        "x\xE2\x82", // cut off at the end of the stream
        "\xF0\x9F"
        "A",            // a start that the next byte breaks
        "\xED\xA0\x80", // a surrogate
        "\xC0\xAF",     // an overlong form
        "\xE2\x82\xE2\x82\xAC",
    };
    for (const std::string& text : cases)
        for (size_t cut = 0; cut <= text.size(); ++cut)
            EXPECT_EQ(decodeAll({text.substr(0, cut), text.substr(cut)}), quill::repairUtf8(text))
                << "cut at " << cut;
}
