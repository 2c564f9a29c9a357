#include "App/Widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quill {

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
