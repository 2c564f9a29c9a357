#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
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

    // Told, with a text for the user, when the desktop could not take a hand-off: a Linux desktop
    // may have no file manager or browser for it. Called on the main thread, perhaps later.
    using FailureReport = std::function<void(const QString& message)>;
    void setFailureReport(FailureReport report) { report_ = std::move(report); }

  protected:
    void reportFailure(const QString& message) const {
        if (report_) report_(message);
    }

  private:
    FailureReport report_;

  public:
    // org.freedesktop.FileManager1 over the session bus; without a file manager there,
    // the folder (for an item, its containing folder) is opened with xdg-open. Never opens a
    // file itself. Addresses go to xdg-open too; when it is missing or fails, that is reported.
    static std::shared_ptr<Desktop> system();
};

// A path's bytes as a local file URL, exact bytes percent-encoded.
QString fileUrlText(const QByteArray& path);

// What the clipboard holds for a copied path: the bytes as plain text (which the X clipboard also
// offers as UTF8_STRING and STRING) and the path as a percent-encoded file URL.
QMimeData* pathMimeData(const QByteArray& path);

} // namespace quill
