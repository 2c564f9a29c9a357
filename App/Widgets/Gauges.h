#pragma once

#include "Knowledge/Safety.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace quill {

// A capsule bar filled to a fraction; it takes the width it is offered and `barHeight` of height.
class BarGauge : public QWidget {
    Q_OBJECT
  public:
    explicit BarGauge(QWidget* parent = nullptr);
    BarGauge(double fraction, const QColor& color, qreal barHeight, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal barHeight() const { return barHeight_; }
    void setBarHeight(qreal height);

    // The fill's width in a w x h bar: the clamped fraction of w, never less than h.
    static qreal fillWidth(double fraction, qreal width, qreal height);
    // The accessible value: the fraction as a whole percentage, not clamped ("170%").
    static QString percentText(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    double fraction_ = 0;
    QColor color_;
    qreal barHeight_ = 6;
};

// A capsule bar with a quarter-wide segment sliding back and forth while it is shown.
class IndeterminateBar : public QWidget {
    Q_OBJECT
  public:
    explicit IndeterminateBar(QWidget* parent = nullptr);
    IndeterminateBar(const QColor& color, qreal barHeight, QWidget* parent = nullptr);
    ~IndeterminateBar() override;

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal barHeight() const { return barHeight_; }
    void setBarHeight(qreal height);

    // Where the segment is: 0 at the leading end, 1 at the trailing end.
    qreal position() const { return position_; }
    void setPosition(qreal position); // stops nothing; tests and screenshots pin it
    bool isAnimating() const;

    // The segment's width and left edge in a bar `width` wide at `position`.
    static qreal segmentWidth(qreal width);
    static qreal segmentOffset(qreal width, qreal position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QColor color_;
    qreal barHeight_ = 6;
    qreal position_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// The localized text of a safety level.
QString safetyText(Safety safety);
// The symbol name and colour of a level's badge.
QString safetySymbol(Safety safety);
QColor safetyColor(Safety safety, const QPalette& palette);

// A safety level's title with its symbol, in its colour.
class SafetyBadge : public QWidget {
    Q_OBJECT
  public:
    explicit SafetyBadge(Safety safety, QWidget* parent = nullptr);

    Safety safety() const { return safety_; }
    void setSafety(Safety safety);
    QString text() const;
    QString shownText() const; // the text as it fits the badge's width

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    Safety safety_;
};

// A small capsule tag: an optional symbol and the text verbatim, in `color` on that colour at 15 %.
// It keeps its ideal size: never squeezed or stretched, the text never cut.
class TagLabel : public QWidget {
    Q_OBJECT
  public:
    TagLabel(const QString& text, const QString& systemImage, const QColor& color, QWidget* parent = nullptr);
    TagLabel(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QString systemImage() const { return systemImage_; }
    void setSystemImage(const QString& symbol);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool hasSymbol() const; // a symbol without any drawing takes no room

    QString text_;
    QString systemImage_;
    QColor color_;
};

// The small fonts of badges and tags (caption and second caption, medium weight).
QFont captionFont(const QFont& base);
QFont caption2Font(const QFont& base);
// The callout font of notes and details: a point smaller than the text around it.
QFont calloutFont(const QFont& base);

} // namespace quill
