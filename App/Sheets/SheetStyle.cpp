#include "App/Sheets/SheetStyle.h"

#include "App/Widgets/Icons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <cmath>

namespace quill {

namespace {

QFont scaled(const QFont& base, qreal factor) {
    QFont font = base;
    font.setPointSizeF((base.pointSizeF() > 0 ? base.pointSizeF() : 10) * factor);
    return font;
}

} // namespace

QFont sheetTitleFont(const QFont& base) {
    QFont font = scaled(base, 1.3);
    font.setBold(true);
    return font;
}

QFont sheetCalloutFont(const QFont& base) {
    return scaled(base, 0.92);
}

QFont sheetCaptionFont(const QFont& base) {
    return scaled(base, 0.85);
}

QFont sheetMonospaceFont(const QFont& like) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(like.pointSizeF() > 0 ? like.pointSizeF() : 10);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setSymbol(QLabel* label, const QString& symbol, const QColor& color, int size) {
    label->setPixmap(symbolIcon(symbol, color).pixmap(size, size));
    label->setFixedSize(size, size);
}

RoundedBox::RoundedBox(std::function<QColor(const QPalette&)> fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, fill_(palette()));
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text_, mode_, width());
}

int ElidedLabel::lineHeight() const {
    // Small fonts draw an underscore below their descent; keep it in.
    return fontMetrics().height() + 2;
}

QSize ElidedLabel::sizeHint() const {
    // Whole pixels above the exact width, so a text that fits is never cut.
    return QSize(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1,
                 lineHeight());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, lineHeight());
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace quill
