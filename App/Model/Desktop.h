#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QMimeData;

namespace quill {

// The hand-offs to the desktop: the file manager, the clipboard and address handlers.
// One interface, so tests record what would be handed over instead of doing it.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // A file-manager window with these items selected.
    virtual void showItems(const QByteArray& path) = 0;
    // A file-manager window showing the contents of a folder.
    virtual void showFolder(const QByteArray& path) = 0;
    virtual void openAddress(const QString& address) = 0;
    virtual void copyText(const QString& text) = 0;
    // A path on the clipboard as its exact bytes, so that pasting it names the real file.
    virtual void copyPath(const QByteArray& path) = 0;

    // org.freedesktop.FileManager1 over the session bus; without a file manager there,
    // the folder (for an item, its containing folder) is opened. Never opens a file itself.
    static std::shared_ptr<Desktop> system();
};

// A path's bytes as a local file URL, exact bytes percent-encoded.
QString fileUrlText(const QByteArray& path);

// What the clipboard holds for a copied path: the bytes as plain text (which the X clipboard also
// offers as UTF8_STRING and STRING) and the path as a percent-encoded file URL.
QMimeData* pathMimeData(const QByteArray& path);

} // namespace quill
