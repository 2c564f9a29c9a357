#pragma once

#include "App/Model/Settings.h"

#include <QColor>
#include <QPalette>
#include <functional>

class QWidget;

namespace quill {

// Fusion everywhere; light and dark get our own palettes, system the platform's palette as it
// was before the first call. Safe to call again when the setting changes.
void applyAppearance(AppAppearance appearance);

QPalette lightPalette();
QPalette darkPalette();

// Whether the palette is a dark one (its window darker than its text).
bool isDarkPalette(const QPalette& palette);
bool isDarkPalette(); // the application's

// Named colours in the tones of the palette's look.
enum class NamedColor {
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray
};
QColor namedColor(NamedColor color, const QPalette& palette);
QColor namedColor(NamedColor color); // in the application's palette

// The palette's text colour at the four levels of emphasis (primary, secondary, tertiary and
// quaternary: full, 50 %, 26 % and 10 % opacity in light, a little more in dark).
enum class Foreground { primary, secondary, tertiary, quaternary };
QColor foregroundColor(Foreground level, const QPalette& palette);
QColor foregroundColor(Foreground level);

// Draws a widget's text in a fixed colour (alpha included). A colour derived from the palette
// set this way goes stale on an appearance switch: set it inside a followPalette callback, or use
// one of the overloads below.
void setTextColor(QWidget* widget, const QColor& color);

// Runs `restyle` now and again whenever the widget's palette changes (an appearance switch, a new
// parent), so views that build colours into child widgets, icons or pixmaps take the new palette at
// once. Palette changes that `restyle` makes to the widget itself do not call it again. The
// callback lives as long as the widget.
void followPalette(QWidget* widget, std::function<void()> restyle);

// The palette a widget would have without colours of its own: its parent's, or the application's
// for a window. Colours derived from it stay right however often they are set.
QPalette inheritedPalette(const QWidget* widget);

// Text colours that follow the palette: derived again from the inherited palette on every change.
void setTextColor(QWidget* widget, std::function<QColor(const QPalette&)> color);
void setTextColor(QWidget* widget, Foreground level);
void setTextColor(QWidget* widget, NamedColor color);

} // namespace quill
