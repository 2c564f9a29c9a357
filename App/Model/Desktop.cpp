#include "App/Model/Desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace quill {

QString fileUrlText(const QByteArray& path) {
    return "file://" + QString::fromLatin1(path.toPercentEncoding("/"));
}

QMimeData* pathMimeData(const QByteArray& path) {
    auto* data = new QMimeData;
    // Not setText: a name that is not UTF-8 would come back with replacement characters.
    data->setData(QStringLiteral("text/plain"), path);
    data->setData(QStringLiteral("text/uri-list"), fileUrlText(path).toLatin1() + "\r\n");
    return data;
}

namespace {

class SystemDesktop final : public Desktop {
  public:
    void showItems(const QByteArray& path) override {
        callFileManager("ShowItems", path, containingFolder(path));
    }
    void showFolder(const QByteArray& path) override { callFileManager("ShowFolders", path, path); }
    void openAddress(const QString& address) override { QDesktopServices::openUrl(QUrl(address)); }
    void copyText(const QString& text) override {
        if (auto* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
        }
    }
    void copyPath(const QByteArray& path) override {
        if (auto* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setMimeData(pathMimeData(path));
        }
    }

  private:
    static QByteArray containingFolder(const QByteArray& path) {
        qsizetype slash = path.lastIndexOf('/');
        return slash <= 0 ? QByteArray("/") : path.left(slash);
    }
    static void openFolder(const QByteArray& folder) {
        QDesktopServices::openUrl(QUrl(fileUrlText(folder), QUrl::StrictMode));
    }
    // Asynchronous, so a slow or absent file manager never holds up the window; on an
    // error reply the folder is opened instead.
    static void callFileManager(const char* method, const QByteArray& path, const QByteArray& fallback) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return openFolder(fallback);
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1", method);
        call << QStringList{fileUrlText(path)} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [fallback](QDBusPendingCallWatcher* w) {
                             if (w->isError()) openFolder(fallback);
                             w->deleteLater();
                         });
    }
};

} // namespace

std::shared_ptr<Desktop> Desktop::system() {
    static std::shared_ptr<Desktop> instance = std::make_shared<SystemDesktop>();
    return instance;
}

} // namespace quill
