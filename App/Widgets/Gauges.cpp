#include "App/Widgets/Gauges.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace quill {

namespace {

// Where a bar of `height` sits in a widget: full width, centred vertically.
QRectF barRect(const QWidget* widget, qreal height) {
    const qreal h = std::min<qreal>(height, widget->height());
    return QRectF(0, (widget->height() - h) / 2.0, widget->width(), h);
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const qreal radius = std::min(rect.width(), rect.height()) / 2.0;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The bars are one accessible element each: a progress bar whose value text is the gauge's
// percentage, or the indeterminate bar's name.
class BarAccessible : public QAccessibleWidget {
  public:
    explicit BarAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            if (auto* gauge = qobject_cast<BarGauge*>(widget()))
                return BarGauge::percentText(gauge->fraction());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface* barAccessible(const QString& className, QObject* object) {
    if ((className == QLatin1String("quill::BarGauge") ||
         className == QLatin1String("quill::IndeterminateBar")) &&
        object && object->isWidgetType())
        return new BarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void installBarAccessibility() {
    static const bool installed = (QAccessible::installFactory(barAccessible), true);
    (void)installed;
}

QSize barSizeHint(qreal height) {
    const int h = std::max(1, static_cast<int>(std::ceil(height)));
    return QSize(std::max(h * 2, 100), h);
}

QSize barMinimumSizeHint(qreal height) {
    const int h = barSizeHint(height).height();
    return QSize(h, h);
}

// Paints a bar's empty track and gives it back for the fill drawn on top.
QRectF paintTrack(QPainter& painter, const QWidget* widget, qreal height) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = barRect(widget, height);
    fillCapsule(painter, track, foregroundColor(Foreground::quaternary, widget->palette()));
    return track;
}

QColor fillColor(const QColor& color, const QPalette& palette) {
    // The accent keeps its colour in a window that is not active.
    return color.isValid() ? color : palette.color(QPalette::Active, QPalette::Highlight);
}

} // namespace

// BarGauge

BarGauge::BarGauge(QWidget* parent) : BarGauge(0, QColor(), 6, parent) {}

BarGauge::BarGauge(double fraction, const QColor& color, qreal barHeight, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color), barHeight_(barHeight) {
    installBarAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(percentText(fraction_));
}

void BarGauge::setFraction(double fraction) {
    if (fraction == fraction_) return;
    fraction_ = fraction;
    setAccessibleDescription(percentText(fraction_));
    update();
}

void BarGauge::setColor(const QColor& color) {
    color_ = color;
    update();
}

void BarGauge::setBarHeight(qreal height) {
    barHeight_ = height;
    updateGeometry();
    update();
}

qreal BarGauge::fillWidth(double fraction, qreal width, qreal height) {
    double f = fraction;
    if (!(f > 0))
        f = 0; // NaN too
    else if (f > 1)
        f = 1;
    return std::min(width, std::max(width * f, height));
}

QString BarGauge::percentText(double fraction) {
    const QLocale locale;
    return locale.toString(std::round(fraction * 100), 'f', 0) + locale.percent();
}

QSize BarGauge::sizeHint() const {
    return barSizeHint(barHeight_);
}
QSize BarGauge::minimumSizeHint() const {
    return barMinimumSizeHint(barHeight_);
}

void BarGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track = paintTrack(painter, this, barHeight_);
    QRectF fill = track;
    fill.setWidth(fillWidth(fraction_, track.width(), track.height()));
    fillCapsule(painter, fill, fillColor(color_, palette()));
}

void BarGauge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

// IndeterminateBar

IndeterminateBar::IndeterminateBar(QWidget* parent) : IndeterminateBar(QColor(), 6, parent) {}

IndeterminateBar::IndeterminateBar(const QColor& color, qreal barHeight, QWidget* parent)
    : QWidget(parent), color_(color), barHeight_(barHeight), animation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installBarAccessibility();
    setAccessibleName(tr("Scanning"));
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1100);
    animation_->setEasingCurve(QEasingCurve::InOutSine);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
    // Back and forth without end: each run reverses the one before.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        animation_->setDirection(animation_->direction() == QAbstractAnimation::Forward
                                     ? QAbstractAnimation::Backward
                                     : QAbstractAnimation::Forward);
        animation_->start();
    });
}

IndeterminateBar::~IndeterminateBar() = default;

void IndeterminateBar::setColor(const QColor& color) {
    color_ = color;
    update();
}

void IndeterminateBar::setBarHeight(qreal height) {
    barHeight_ = height;
    updateGeometry();
    update();
}

void IndeterminateBar::setPosition(qreal position) {
    animation_->stop();
    position_ = std::clamp<qreal>(position, 0, 1);
    update();
}

bool IndeterminateBar::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

qreal IndeterminateBar::segmentWidth(qreal width) {
    return width * 0.25;
}

qreal IndeterminateBar::segmentOffset(qreal width, qreal position) {
    return (width - segmentWidth(width)) * position;
}

QSize IndeterminateBar::sizeHint() const {
    return barSizeHint(barHeight_);
}
QSize IndeterminateBar::minimumSizeHint() const {
    return barMinimumSizeHint(barHeight_);
}

void IndeterminateBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track = paintTrack(painter, this, barHeight_);
    const QRectF segment(track.left() + segmentOffset(track.width(), position_), track.top(),
                         segmentWidth(track.width()), track.height());
    fillCapsule(painter, segment, fillColor(color_, palette()));
}

void IndeterminateBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animation_->state() != QAbstractAnimation::Running) {
        animation_->setDirection(position_ >= 0.5 ? QAbstractAnimation::Backward
                                                  : QAbstractAnimation::Forward);
        animation_->setCurrentTime(position_ >= 0.5 ? animation_->duration() : 0);
        animation_->start();
    }
}

void IndeterminateBar::hideEvent(QHideEvent* event) {
    animation_->stop();
    QWidget::hideEvent(event);
}

void IndeterminateBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

// Fonts

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 8.5);
    font.setWeight(QFont::Medium);
    return font;
}

QFont caption2Font(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.8 : 8);
    font.setWeight(QFont::Medium);
    return font;
}

QFont calloutFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1));
    return font;
}

// SafetyBadge

QString safetyText(Safety safety) {
    switch (safety) {
    case Safety::safe:
        return QCoreApplication::translate("SafetyBadge", "Safe to delete");
    case Safety::regenerates:
        return QCoreApplication::translate("SafetyBadge", "Re-created when needed");
    case Safety::caution:
        return QCoreApplication::translate("SafetyBadge", "Check before deleting");
    case Safety::keep:
        return QCoreApplication::translate("SafetyBadge", "Keep");
    }
    return {};
}

QString safetySymbol(Safety safety) {
    switch (safety) {
    case Safety::safe:
        return QStringLiteral("checkmark.circle.fill");
    case Safety::regenerates:
        return QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    case Safety::caution:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Safety::keep:
        return QStringLiteral("lock.circle.fill");
    }
    return {};
}

QColor safetyColor(Safety safety, const QPalette& palette) {
    switch (safety) {
    case Safety::safe:
        return namedColor(NamedColor::green, palette);
    case Safety::regenerates:
        return namedColor(NamedColor::blue, palette);
    case Safety::caution:
        return namedColor(NamedColor::orange, palette);
    case Safety::keep:
        return foregroundColor(Foreground::secondary, palette);
    }
    return {};
}

namespace {

constexpr int labelSpacing = 4;

int symbolSize(const QFontMetrics& metrics) {
    return metrics.height();
}

// Whole pixels that hold the text: the integer advance rounds fractional glyph widths down, and
// a box that narrow makes elision drop the last letters ("Bei Bedarf neu erst…").
int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

SafetyBadge::SafetyBadge(Safety safety, QWidget* parent) : QWidget(parent), safety_(safety) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void SafetyBadge::setSafety(Safety safety) {
    safety_ = safety;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString SafetyBadge::text() const {
    return safetyText(safety_);
}

QSize SafetyBadge::sizeHint() const {
    const QFont font = captionFont(this->font());
    const QFontMetrics metrics(font);
    return QSize(symbolSize(metrics) + labelSpacing + textWidth(font, text()), metrics.height());
}

QSize SafetyBadge::minimumSizeHint() const {
    return sizeHint();
}

void SafetyBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = captionFont(this->font());
    const QFontMetrics metrics(font);
    const QColor color = safetyColor(safety_, palette());
    const int icon = symbolSize(metrics);
    const int top = (height() - metrics.height()) / 2;
    symbolIcon(safetySymbol(safety_), color).paint(&painter, QRect(0, top, icon, icon));
    painter.setFont(font);
    painter.setPen(color);
    const QRect textRect(icon + labelSpacing, top, width() - icon - labelSpacing, metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

QString SafetyBadge::shownText() const {
    const QFontMetrics metrics(captionFont(font()));
    return metrics.elidedText(text(), Qt::ElideRight, width() - symbolSize(metrics) - labelSpacing);
}

void SafetyBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        setAccessibleName(text());
        updateGeometry();
    }
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

// TagLabel

namespace {

constexpr int tagSpacing = 3;
constexpr int tagPaddingX = 5;
constexpr int tagPaddingY = 1;

} // namespace

TagLabel::TagLabel(const QString& text, const QString& systemImage, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), systemImage_(systemImage), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

TagLabel::TagLabel(const QString& text, const QColor& color, QWidget* parent)
    : TagLabel(text, QString(), color, parent) {}

void TagLabel::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void TagLabel::setSystemImage(const QString& symbol) {
    systemImage_ = symbol;
    updateGeometry();
    update();
}

bool TagLabel::hasSymbol() const {
    return !systemImage_.isEmpty() && !symbolIcon(systemImage_).isNull();
}

void TagLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize TagLabel::sizeHint() const {
    const QFont font = caption2Font(this->font());
    const QFontMetrics metrics(font);
    int width = textWidth(font, text_);
    if (hasSymbol()) width += symbolSize(metrics) + tagSpacing;
    return QSize(width + 2 * tagPaddingX, metrics.height() + 2 * tagPaddingY);
}

QSize TagLabel::minimumSizeHint() const {
    return sizeHint();
}

void TagLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_.isValid() ? color_ : foregroundColor(Foreground::secondary, palette());
    QColor background = color;
    background.setAlphaF(color.alphaF() * 0.15f);
    fillCapsule(painter, QRectF(rect()), background);

    const QFont font = caption2Font(this->font());
    const QFontMetrics metrics(font);
    int x = tagPaddingX;
    const int top = (height() - metrics.height()) / 2;
    if (hasSymbol()) {
        const int icon = symbolSize(metrics);
        symbolIcon(systemImage_, color).paint(&painter, QRect(x, top, icon, icon));
        x += icon + tagSpacing;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(x, top, width() - x, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void TagLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

} // namespace quill
