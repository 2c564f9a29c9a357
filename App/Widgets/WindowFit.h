#pragma once

#include <QKeySequence>
#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace quill {

// The room a window may take: the available area (without panels and docks) of the screen it
// is on, else of its parent's screen, else of the primary screen.
QRect availableArea(const QWidget* window);

// A wished window size within an available area, leaving room for the window manager's frame.
QSize sizeWithin(QSize wished, QSize available);

// Opens a window other than the main one at its wished size, as far as its screen allows: a
// large scale factor or a small screen must never put its buttons off the screen.
void resizeWithinScreen(QWidget* window, QSize wished);

// Centres a window on its parent window's frame, kept within the parent's screen.
void centreOnParent(QWidget* window);

// Escape and Ctrl+W close a window beside the main one, as everywhere on the desktop; `more`
// adds keys of its own.
void closeOnKeys(QWidget* window, const QList<QKeySequence>& more = {});

} // namespace quill
