#include "App/Widgets/CommandText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

const QString trashCommand =
    "find \"$HOME/.local/share/Trash/files\" \"$HOME/.local/share/Trash/info\" -xdev -mindepth 1 -delete && "
    "rm -f \"$HOME/.local/share/Trash/directorysizes\"";

QString joined(const QString& text, const std::vector<std::pair<int, int>>& lines) {
    QString all;
    for (auto [start, length] : lines)
        all += text.mid(start, length);
    return all;
}

TEST(CommandText, BreaksOnlyBetweenWordsUnlessAWordIsWiderThanTheLine) {
    const QFontMetricsF metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const qreal column = metrics.horizontalAdvance('m');
    for (int columns : {12, 20, 27, 33, 48, 80}) {
        SCOPED_TRACE(columns);
        const qreal width = column * columns + 0.5;
        const auto lines = commandLineBreaks(trashCommand, width, metrics);
        ASSERT_GT(lines.size(), 1u);
        EXPECT_EQ(joined(trashCommand, lines), trashCommand) << "nothing lost, nothing added";
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto [start, length] = lines[i];
            const QString line = trashCommand.mid(start, length);
            const QString shown = line.trimmed();
            const bool wordTooWide =
                !shown.contains(' ') && metrics.horizontalAdvance(shown) > width - column;
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << line.toStdString();
            // Each line but the last ends at a space, never inside "-mindepth" or after "-".
            if (i + 1 < lines.size() && !wordTooWide) {
                EXPECT_TRUE(line.endsWith(' ')) << line.toStdString();
            }
            if (i > 0 && trashCommand[start - 1] != ' ') {
                // Only a word wider than a whole line is cut inside.
                const int wordStart = static_cast<int>(trashCommand.lastIndexOf(' ', start - 1)) + 1;
                const int wordEnd = static_cast<int>(trashCommand.indexOf(' ', start));
                const QString word =
                    trashCommand.mid(wordStart, (wordEnd < 0 ? trashCommand.size() : wordEnd) - wordStart);
                EXPECT_GT(metrics.horizontalAdvance(word), width) << word.toStdString();
            }
        }
    }
    // A single word wider than the line is cut where it no longer fits, one character at least.
    const auto cut = commandLineBreaks("abcdefghij", column * 4 + 0.5, metrics);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0], std::make_pair(0, 4));
    EXPECT_EQ(cut[2], std::make_pair(8, 2));
    EXPECT_EQ(commandLineBreaks("ab", 1, metrics).size(), 2u);
    EXPECT_TRUE(commandLineBreaks("", 100, metrics).empty());
}

TEST(CommandText, ShowsTheLinesAndCopiesTheCommandExactlyAsStored) {
    CommandText view(trashCommand);
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int width = static_cast<int>(QFontMetricsF(view.font()).horizontalAdvance('m') * 30);
    view.resize(width, view.heightForWidth(width));
    view.show();
    const QStringList lines = view.shownLines();
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines.join(QString()), trashCommand);
    for (const QString& line : lines)
        EXPECT_FALSE(line.trimmed().endsWith('-')) << line.toStdString();
    const int oneLine = view.heightForWidth(100000);
    EXPECT_NEAR(view.heightForWidth(width), oneLine * lines.size(), lines.size()) << "as high as its lines";

    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), trashCommand) << "no line break of the view is copied";

    // A drag over the first word selects it; Ctrl+C copies it.
    const int lineHeight = view.fontMetrics().height();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(0, lineHeight / 2));
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(view.fontMetrics().horizontalAdvance("find"), lineHeight / 2.0),
                     view.mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton);
    EXPECT_EQ(view.selectedText(), "find");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "find");
}

} // namespace
} // namespace quill
