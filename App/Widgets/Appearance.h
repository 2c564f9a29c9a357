#pragma once

#include "App/Model/Settings.h"

#include <QColor>
#include <QPalette>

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

// Draws a widget's text in a colour (alpha included) and keeps it through palette changes.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace quill
