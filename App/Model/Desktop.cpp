#include "App/Model/Desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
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
    void openAddress(const QString& address) override {
        open(QUrl(address).toString(QUrl::FullyEncoded),
             QCoreApplication::translate("Desktop",
                                         "The address %1 could not be opened. No web browser is set "
                                         "up on this computer.")
                 .arg(address));
    }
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
    void openFolder(const QByteArray& folder) const {
        open(fileUrlText(folder), QCoreApplication::translate("Desktop", "The folder %1 could not be opened. "
                                                                         "No file manager is set up on this "
                                                                         "computer.")
                                      .arg(QString::fromUtf8(folder)));
    }
    // xdg-open finds the desktop's program for the address. It may wait for that program to end,
    // so only its failure is awaited: it is missing, or it ends with an error.
    void open(const QString& address, const QString& failure) const {
        auto* process = new QProcess(QCoreApplication::instance());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [this, process, failure](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0) reportFailure(failure);
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [this, process, failure](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart) return;
                             reportFailure(failure);
                             process->deleteLater();
                         });
        process->start(QStringLiteral("xdg-open"), {address});
    }
    // Asynchronous, so a slow or absent file manager never holds up the window; on an
    // error reply the folder is opened instead.
    void callFileManager(const char* method, const QByteArray& path, const QByteArray& fallback) const {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return openFolder(fallback);
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1", method);
        call << QStringList{fileUrlText(path)} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, fallback](QDBusPendingCallWatcher* w) {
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
