#include "App/Recommendations/CardFrame.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quill {

CardFrame::CardFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = foregroundColor(Foreground::quaternary, palette());
    // A little stronger than the plain quaternary level, so cards stand out from the window.
    fill.setAlphaF(std::min(1.0, fill.alphaF() * 0.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void CardFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

ClampedText::ClampedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    updateGeometry();
    update();
}

void ClampedText::setMaxLines(int lines) {
    if (maxLines_ == lines) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

void ClampedText::setSecondary(bool secondary) {
    secondary_ = secondary;
    update();
}

std::vector<std::pair<int, int>> ClampedText::wrap(int width) const {
    std::vector<std::pair<int, int>> lines;
    if (text_.isEmpty() || width <= 0) return lines;
    QString shown = text_;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator); // same length, so positions hold
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::lineCount(int width) const {
    return static_cast<int>(wrap(width).size());
}

int ClampedText::heightForWidth(int width) const {
    int lines = lineCount(width);
    if (maxLines_ > 0) lines = std::min(lines, maxLines_);
    return std::max(lines, text_.isEmpty() ? 0 : 1) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const {
    const int width = std::min(fontMetrics().horizontalAdvance(text_), 400);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize ClampedText::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, 0};
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = palette().color(QPalette::WindowText);
    if (secondary_) color = foregroundColor(Foreground::secondary, palette());
    painter.setPen(color);
    const QFontMetrics metrics = fontMetrics();
    std::vector<std::pair<int, int>> lines = wrap(width());
    const bool cut = maxLines_ > 0 && static_cast<int>(lines.size()) > maxLines_;
    if (cut) lines.resize(static_cast<size_t>(maxLines_));
    int y = metrics.ascent();
    for (size_t i = 0; i < lines.size(); ++i) {
        QString line = text_.mid(lines[i].first, lines[i].second);
        // The last shown line of a cut text takes the rest of it, elided.
        if (cut && i + 1 == lines.size())
            line = metrics.elidedText(text_.mid(lines[i].first).simplified(), Qt::ElideRight, width());
        painter.drawText(0, y, line.trimmed());
        y += metrics.lineSpacing();
    }
}

void ClampedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

SecondarySymbol::SecondarySymbol(const QString& symbol, int size, const QString& fallback, QWidget* parent)
    : QLabel(parent), symbol_(symbol), fallback_(fallback), size_(size) {
    setAlignment(Qt::AlignCenter);
    draw();
}

void SecondarySymbol::draw() {
    const QColor color = foregroundColor(Foreground::secondary, palette());
    QIcon icon = symbolIcon(symbol_, color);
    if (icon.isNull() && !fallback_.isEmpty()) icon = symbolIcon(fallback_, color);
    setPixmap(icon.pixmap(size_, size_));
}

void SecondarySymbol::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) draw();
    QLabel::changeEvent(event);
}

} // namespace quill
