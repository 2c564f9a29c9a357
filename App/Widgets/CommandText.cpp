/*
 * Shows a command as wrapped, selectable, read-only text. commandLineBreaks decides where lines
 * end, layoutFor turns those breaks into a cached QTextLayout, and painting, height and mouse
 * positions all go through that layout, so they agree on the lines. The selection is the pair
 * anchor_ and cursor_, offsets into text_ that the mouse and key handlers move; equal values mean
 * nothing is selected.
 */
#include "App/Widgets/CommandText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace quill {

namespace {

// A surrogate pair is never split.
int nextCharacter(const QString& text, int position) {
    ++position;
    if (position < text.size() && text[position].isLowSurrogate()) ++position;
    return position;
}

} // namespace

// Returns start and length pairs that cover the text without gaps, trailing spaces included; an
// empty text gives none. In a fixed-width font with room for six characters, "git commit -m"
// breaks at the spaces at 3 and 10 into (0, 4), (4, 7) and (11, 2). The second line is seven long
// because its trailing space is not measured.
std::vector<std::pair<int, int>> commandLineBreaks(const QString& text, qreal width,
                                                   const QFontMetricsF& metrics) {
    std::vector<std::pair<int, int>> lines;
    const int size = static_cast<int>(text.size());
    auto fits = [&](int start, int end) {
        return metrics.horizontalAdvance(text.mid(start, end - start)) <= width;
    };
    int start = 0;
    while (start < size) {
        if (fits(start, size)) {
            lines.emplace_back(start, size - start);
            break;
        }
        // The last space before which the words still fit; the spaces hang at the line's end.
        int breakAt = -1;
        for (int space = static_cast<int>(text.indexOf(' ', start + 1)); space >= 0 && fits(start, space);
             space = static_cast<int>(text.indexOf(' ', space + 1)))
            breakAt = space;
        int end;
        if (breakAt > start) {
            end = breakAt;
            while (end < size && text[end] == ' ')
                ++end;
        } else {
            // A word wider than the line: as much of it as fits, at least one character.
            end = nextCharacter(text, start);
            // end < size is tested first, since nextCharacter returns size + 1 once end is at
            // size. The first character was taken without measuring, so the outer loop moves on
            // even when nothing fits.
            for (int next = nextCharacter(text, end); end < size && fits(start, next);
                 next = nextCharacter(text, next))
                end = next;
        }
        lines.emplace_back(start, end - start);
        start = end;
    }
    return lines;
}

CommandText::CommandText(const QString& text, QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setText(text);
}

CommandText::~CommandText() = default;

void CommandText::setText(const QString& text) {
    // The same text again keeps the selection. Testing layout_ too lets an empty text through
    // while no layout exists, as in the constructor.
    if (text == text_ && layout_) return;
    text_ = text;
    anchor_ = cursor_ = 0;
    layout_.reset();
    setAccessibleName(text);
    updateGeometry();
    update();
}

// The cache holds one width, so the returned reference lasts only until a call with another width,
// setText or a font change.
const QTextLayout& CommandText::layoutFor(int width) const {
    if (layout_ && layoutWidth_ == width) return *layout_;
    layout_ = std::make_unique<QTextLayout>(text_, font());
    layoutWidth_ = width;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere); // the breaks are ours; the layout only follows them
    layout_->setTextOption(option);
    const auto breaks = commandLineBreaks(text_, std::max(width, 1), QFontMetricsF(font()));
    layout_->beginLayout();
    qreal y = 0;
    for (auto [start, length] : breaks) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) break;
        line.setNumColumns(length);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    if (breaks.empty()) { // an empty text keeps the height of one line
        QTextLine line = layout_->createLine();
        if (line.isValid()) line.setNumColumns(0);
    }
    layout_->endLayout();
    return *layout_;
}

QStringList CommandText::shownLines() const {
    const QTextLayout& layout = layoutFor(width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        lines << text_.mid(line.textStart(), line.textLength());
    }
    return lines;
}

int CommandText::heightForWidth(int width) const {
    // A parent layout may ask for a width other than the current one; that replaces the cached
    // layout, and the next paint builds it again for width().
    return static_cast<int>(std::ceil(layoutFor(width).boundingRect().height()));
}

QSize CommandText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize CommandText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.averageCharWidth() * 4)),
                 static_cast<int>(std::ceil(metrics.height())));
}

void CommandText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFor(width());
}

void CommandText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The cache is checked by width alone, so a new font has to drop it here.
        layout_.reset();
        updateGeometry();
    }
}

void CommandText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QList<QTextLayout::FormatRange> selections;
    if (anchor_ != cursor_) {
        QTextLayout::FormatRange range;
        range.start = std::min(anchor_, cursor_);
        range.length = std::abs(cursor_ - anchor_);
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        selections << range;
    }
    layoutFor(width()).draw(&painter, QPointF(0, 0), selections);
}

int CommandText::positionAt(const QPointF& point) const {
    const QTextLayout& layout = layoutFor(width());
    if (layout.lineCount() == 0) return 0;
    int index = 0;
    while (index + 1 < layout.lineCount() && point.y() >= layout.lineAt(index + 1).y())
        ++index;
    return layout.lineAt(index).xToCursor(point.x());
}

QString CommandText::selectedText() const {
    return text_.mid(std::min(anchor_, cursor_), std::abs(cursor_ - anchor_));
}

void CommandText::selectAll() {
    anchor_ = 0;
    cursor_ = static_cast<int>(text_.size());
    update();
}

void CommandText::copy() const {
    if (anchor_ != cursor_) QApplication::clipboard()->setText(selectedText());
}

void CommandText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    cursor_ = positionAt(event->position());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
    update();
}

void CommandText::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports the held buttons in buttons(); its button() is none.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    cursor_ = positionAt(event->position());
    update();
}

void CommandText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // A word of a command runs from space to space, options and paths included.
    const int at = positionAt(event->position());
    int start = at, end = at;
    // In "git commit -m" a position of 6 widens to 4 and 10, which selects "commit". The bounds
    // are tested before text_ is indexed, and a position between two spaces selects nothing.
    while (start > 0 && text_[start - 1] != ' ')
        --start;
    while (end < text_.size() && text_[end] != ' ')
        ++end;
    anchor_ = start;
    cursor_ = end;
    update();
}

void CommandText::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommandText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &CommandText::copy);
    // Matches the check in copy(), which leaves the clipboard alone when nothing is selected. A
    // right click does not move the selection, as mousePressEvent passes other buttons on.
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select All"), this, &CommandText::selectAll);
    menu.exec(event->globalPos());
}

} // namespace quill
