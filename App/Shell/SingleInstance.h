#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;
class QLockFile;

namespace quill {

// The program runs once per user. The first start listens on a local socket of the user's own;
// a later start hands the running one its pending scan (or nothing) and ends.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The socket: in $XDG_RUNTIME_DIR, which only its user may enter, else in a folder of the
    // user's own in the temporary folder. Empty when neither is safe to use.
    static QString socketPath();

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Under a lock, so that two starts at once cannot both run: hands `takePath()` (read only
    // once a running instance answered) to a running instance and returns true, or starts
    // listening and returns false. Without a usable socket, the program simply runs.
    template <class TakePath> bool handOffOrListen(TakePath takePath) {
        if (!lockAndConnect()) return false;
        return sendAndFinish(takePath());
    }

    bool isListening() const;

    // The client side alone: sends one request to the instance listening at `socket`; true when
    // it acknowledged it.
    static bool send(const QString& socket, const std::optional<std::string>& path,
                     std::chrono::milliseconds timeout = std::chrono::seconds(3));

  signals:
    // Another start asked for the window, with the folder it was started for.
    void requested(const std::optional<std::string>& path);

  private:
    bool lockAndConnect();
    bool sendAndFinish(const std::optional<std::string>& path);
    void listen();
    void readRequest();

    QString socket_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace quill
