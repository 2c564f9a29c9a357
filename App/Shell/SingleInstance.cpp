#include "App/Shell/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

constexpr quint32 requestMagic = 0x51535431; // "QST1"
constexpr char acknowledgement = 'k';

// A folder only this user may enter: owned by the user, no access for group or others.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

QByteArray requestBytes(const std::optional<std::string>& path) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << requestMagic << path.has_value()
        << (path ? QByteArray(path->data(), static_cast<qsizetype>(path->size())) : QByteArray());
    return bytes;
}

} // namespace

QString SingleInstance::socketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/quillstead.socket");
    const QByteArray folder =
        QFile::encodeName(QDir::tempPath()) + "/quillstead-" + QByteArray::number(::getuid());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else's folder of that name is never used.
    if (!isPrivateFolder(folder)) return {};
    return QFile::decodeName(folder) + QStringLiteral("/quillstead.socket");
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), socket_(socketPath()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}

bool SingleInstance::lockAndConnect() {
    if (socket_.isEmpty()) return false;
    lock_ = std::make_unique<QLockFile>(socket_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    // A start that hangs while holding it must not keep every later start out.
    if (!lock_->tryLock(5000)) lock_.reset();
    QLocalSocket probe;
    probe.connectToServer(socket_);
    if (probe.waitForConnected(1000)) return true; // the lock is kept until the hand-off is done
    listen();
    lock_.reset();
    return false;
}

bool SingleInstance::sendAndFinish(const std::optional<std::string>& path) {
    const bool taken = send(socket_, path);
    lock_.reset();
    if (!taken) listen(); // it went away meanwhile: this start is the one that runs
    return taken;
}

bool SingleInstance::send(const QString& socket, const std::optional<std::string>& path,
                          std::chrono::milliseconds timeout) {
    QLocalSocket client;
    client.connectToServer(socket);
    const int ms = static_cast<int>(timeout.count());
    if (!client.waitForConnected(ms)) return false;
    client.write(requestBytes(path));
    if (!client.waitForBytesWritten(ms)) return false;
    while (client.bytesAvailable() == 0)
        if (!client.waitForReadyRead(ms)) return false;
    char answer = 0;
    return client.getChar(&answer) && answer == acknowledgement;
}

void SingleInstance::listen() {
    if (isListening()) return;
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_)) {
        // Left behind by a program that ended without closing it (nobody answered on it).
        QLocalServer::removeServer(socket_);
        if (!server_->listen(socket_)) return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

void SingleInstance::readRequest() {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        auto read = [this, client] {
            QDataStream in(client);
            in.startTransaction();
            quint32 magic = 0;
            bool hasPath = false;
            QByteArray path;
            in >> magic >> hasPath >> path;
            if (!in.commitTransaction()) return; // more to come
            if (magic != requestMagic) {
                client->disconnectFromServer();
                return;
            }
            client->putChar(acknowledgement);
            client->flush();
            client->disconnectFromServer();
            std::optional<std::string> request;
            if (hasPath && !path.isEmpty()) request = path.toStdString();
            emit requested(request);
        };
        connect(client, &QLocalSocket::readyRead, this, read);
        if (client->bytesAvailable() > 0) read();
    }
}

} // namespace quill
