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

} // namespace quill
