#include "App/Sheets/CommandOutput.h"

#include <QTextBoundaryFinder>

namespace quill {

namespace {

// Calls `start(position)` for the start of every character of text[from, end), `from` being
// the start of one, until it returns false.
template <class Start> void forEachCharacter(const QString& text, qsizetype from, Start&& start) {
    const qsizetype length = text.size() - from;
    if (length <= 0) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, length);
    qsizetype begin = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        while (end - begin > CommandOutput::longestCharacter) {
            if (!start(from + begin)) return;
            qsizetype cut = begin + CommandOutput::longestCharacter;
            if (text.at(from + cut).isLowSurrogate()) ++cut;
            begin = cut;
        }
        if (!start(from + begin)) return;
        begin = end;
    }
}

} // namespace

CommandOutput::Change CommandOutput::append(const QString& chunk) {
    if (chunk.isEmpty()) return Change::none;
    // The last character is counted again with the chunk: a combining mark or the second
    // half of a flag may continue it.
    const qsizetype from = count_ > 0 ? lastStart_ : 0;
    if (count_ > 0) --count_;
    text_.append(chunk);
    forEachCharacter(text_, from, [&](qsizetype start) {
        ++count_;
        lastStart_ = start;
        return true;
    });
    if (count_ <= limit) return Change::appended;

    const qsizetype drop = count_ - kept;
    qsizetype seen = 0, cut = 0;
    forEachCharacter(text_, 0, [&](qsizetype start) {
        if (seen++ < drop) return true;
        cut = start;
        return false;
    });
    const QString marker = QStringLiteral("\u2026\n");
    QString cutText;
    cutText.reserve(marker.size() + text_.size() - cut);
    cutText.append(marker).append(QStringView(text_).mid(cut));
    text_ = std::move(cutText);
    count_ = kept + marker.size();
    lastStart_ += marker.size() - cut;
    return Change::replaced;
}

} // namespace quill
