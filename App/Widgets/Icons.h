#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace quill {

// The freedesktop icon name the views use for a symbol name of the design ("house" gives
// "go-home", "arrow.clockwise" "view-refresh", "trash" "user-trash"); "" for an unknown one.
QString freedesktopIconName(const QString& symbol);

// A monochrome symbol: the theme's icon of that freedesktop name, else our bundled drawing,
// painted in `color` or, when that is invalid, in the current palette's text colour (so it
// follows light and dark, and greys out when disabled). A given colour always uses the bundled
// drawing when there is one, since theme icons cannot be tinted.
QIcon symbolIcon(const QString& symbol, const QColor& color = {});

// The same by freedesktop name.
QIcon themedIcon(const QString& freedesktopName, const QColor& color = {});

// Every symbol name with a freedesktop name.
QStringList knownSymbols();

// Whether a bundled drawing exists for the freedesktop name.
bool hasBundledIcon(const QString& freedesktopName);

} // namespace quill
