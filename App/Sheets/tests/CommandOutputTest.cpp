#include "App/Sheets/CommandOutput.h"

#include <gtest/gtest.h>
#include <vector>

namespace quill {
namespace {

using Change = CommandOutput::Change;

QString repeated(const QString& unit, qsizetype times) {
    return unit.repeated(times);
}

TEST(CommandOutput, CountsWhatTheUserSeesAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<QString> chunks;
        qsizetype characters;
    };
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                             "\xF0\x9F\x91\xA7"); // woman ZWJ woman ZWJ girl
    const Case cases[] = {
        {"plain text and a line feed", {"abc\n", "de"}, 6},
        {"precomposed and combined accents",
         {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("e\xCC\x81")},
         2},
        {"a combining mark in the next chunk", {"e", QString::fromUtf8("\xCC\x81"), "x"}, 2},
        {"a flag split between chunks",
         {QString::fromUtf8("\xF0\x9F\x87\xA9"), QString::fromUtf8("\xF0\x9F\x87\xAA")},
         1},
        {"an emoji family", {family, family}, 2},
        {"a family joined across chunks", {family.left(5), family.mid(5)}, 1},
        {"a carriage return and line feed", {"a\r", "\nb"}, 3},
        {"a cluster longer than 32 units counts in pieces",
         {"a" + repeated(QString::fromUtf8("\xCC\x81"), 100)},
         4},
        {"empty chunks count nothing", {"", "a", ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandOutput output;
        QString all;
        for (const QString& chunk : c.chunks) {
            EXPECT_EQ(output.append(chunk), chunk.isEmpty() ? Change::none : Change::appended);
            all += chunk;
        }
        EXPECT_EQ(output.characterCount(), c.characters);
        EXPECT_EQ(output.text(), all);
    }
}

TEST(CommandOutput, KeepsTheLimitWholeAndCutsOneMoreToTheLastHundredThousand) {
    struct Case {
        const char* name;
        QString unit; // one character
        qsizetype chunkCharacters;
    };
    const Case cases[] = {
        {"ASCII in one chunk", "x", CommandOutput::limit},
        {"ASCII in odd chunks", "y", 65'537},
        {"combined accents", QString::fromUtf8("e\xCC\x81"), 30'000},
        {"flags", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 77'777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandOutput output;
        // The first half differs from the second, so the test sees which part was kept.
        const QString first = repeated("a", CommandOutput::limit - CommandOutput::kept);
        output.append(first);
        for (qsizetype left = CommandOutput::kept; left > 0; left -= c.chunkCharacters)
            ASSERT_EQ(output.append(repeated(c.unit, std::min(left, c.chunkCharacters))), Change::appended);
        EXPECT_EQ(output.characterCount(), CommandOutput::limit);
        EXPECT_EQ(output.text(), first + repeated(c.unit, CommandOutput::kept));

        EXPECT_EQ(output.append("z"), Change::replaced);
        const QString expected =
            QString::fromUtf8("\xE2\x80\xA6\n") + repeated(c.unit, CommandOutput::kept - 1) + "z";
        EXPECT_EQ(output.text(), expected);
        EXPECT_EQ(output.characterCount(), CommandOutput::kept + 2);

        // The count goes on from the cut text: the limit again stays, one more cuts again.
        output.append(repeated("b", CommandOutput::limit - CommandOutput::kept - 2));
        EXPECT_EQ(output.characterCount(), CommandOutput::limit);
        EXPECT_EQ(output.append("c"), Change::replaced);
        EXPECT_EQ(output.characterCount(), CommandOutput::kept + 2);
        EXPECT_EQ(output.text(),
                  QString::fromUtf8("\xE2\x80\xA6\n") + "z" + repeated("b", CommandOutput::kept - 2) + "c");
    }
}

TEST(CommandOutput, ACharacterContinuedAtTheLimitIsNotCountedTwice) {
    CommandOutput output;
    output.append(repeated("x", CommandOutput::limit - 1) + "e");
    EXPECT_EQ(output.append(QString::fromUtf8("\xCC\x81")), Change::appended);
    EXPECT_EQ(output.characterCount(), CommandOutput::limit);

    // One chunk far over the limit keeps only its own tail.
    CommandOutput big;
    EXPECT_EQ(big.append(repeated("q", 3 * CommandOutput::limit) + "end"), Change::replaced);
    EXPECT_EQ(big.characterCount(), CommandOutput::kept + 2);
    EXPECT_TRUE(big.text().endsWith("qend"));
    EXPECT_EQ(big.text().size(), CommandOutput::kept + 2);
}

} // namespace
} // namespace quill
