#pragma once

#include <QString>
#include <QStringView>

namespace quill {

// The text of the command sheet's output pane. After any append it holds at most `limit`
// characters, counted as the user sees them (grapheme clusters, not bytes or code units);
// longer text is cut to "…", a line feed and its last `kept` characters. The count is kept
// incrementally, so an append costs the length of the chunk, not of the text.
class CommandOutput {
  public:
    static constexpr qsizetype limit = 200'000;
    static constexpr qsizetype kept = 100'000;
    // A cluster longer than this (in UTF-16 units) counts as several characters, so endless
    // combining marks can neither grow the text without bound nor be counted again and again.
    static constexpr qsizetype longestCharacter = 32;

    enum class Change {
        none,     // the chunk was empty
        appended, // the text is the old text followed by the chunk
        replaced, // the text was cut: show it anew
    };

    Change append(const QString& chunk);

    const QString& text() const { return text_; }
    qsizetype characterCount() const { return count_; }

  private:
    QString text_;
    qsizetype count_ = 0;
    qsizetype lastStart_ = 0; // where the last character begins: the next chunk may extend it
};

} // namespace quill
