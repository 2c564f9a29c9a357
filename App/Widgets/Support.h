#pragma once

#include "ScanCore/FileTree.h"

class QLabel;
class QWidget;

#include <QMimeType>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// A byte count as the views show it.
QString formatByteCount(uint64_t bytes);

// The text after the last dot of a file name ("" for none, for a trailing dot and for a name
// whose only dot leads it, such as ".profile"). Node 0's name is the whole root path, so only its
// last component counts.
QString nameExtension(std::string_view name);

// The content type of a node, from its name and kind alone (never its contents): files and
// directories by extension (a directory only takes a type that is itself a kind of folder),
// "inode/symlink" for links, an invalid type for other items (described as "Item").
// Main thread only; lookups are cached per extension.
QMimeType nodeContentType(const FileTree& tree, NodeId node);

// The type's description, or "Item" when it has none.
QString contentTypeDescription(const QMimeType& type);

// The icon of the node's content type, size x size device-independent pixels (callers use 16
// and 48). The same pixmap object (same cacheKey()) comes back for every node of one type and size.
// Main thread only; the cache lives as long as the process.
QPixmap nodeIcon(const FileTree& tree, NodeId node, int size);

// The file manager's name for a path: a mounted volume's name (its label, "/" without one is
// "File System"), else the last path component. Reads only the mount table, never the path itself.
QString pathDisplayName(const std::string& bytePath);

// Node 0 shows the display name of the root path, every other node its name.
QString nodeDisplayName(const FileTree& tree, NodeId node);

// A label of plain text: names and paths are never read as rich text, whatever they hold.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// The same, wrapping onto as many lines as it needs.
QLabel* wrappedLabel(const QString& text, QWidget* parent = nullptr);

// A window frame brought within an available screen area: no wider or taller than the area and
// moved inside it; a frame that fits stays where it is.
QRect fittedFrame(const QRect& frame, const QRect& available);

// Keeps a window within the available area of its screen (frame included). A maximised or
// full-screen window is left to the window manager.
void fitIntoAvailableArea(QWidget* window);

// A name for a menu or button label: "&" doubled so it is never a mnemonic.
QString escapedMnemonic(QString text);

} // namespace quill
