#pragma once

#include "Cleanup/ActionLog.h"
#include "Cleanup/ShellCommand.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quill {

// One run of a rule command for the command sheet. The shell (or the administrator helper)
// runs on a worker; its output comes back to the main thread in slices small enough to keep
// the window answering, and a command that prints faster than the window can show waits for
// it, so the pending text stays bounded. The worker writes the log line of a real run, so a
// run whose sheet closed is still logged. Destroying the run stops it and never waits.
class CommandRun : public QObject {
    Q_OBJECT

  public:
    // What a run takes from the world; tests give their own log, shell and elevation.
    struct Services {
        std::optional<ActionLog> log;             // default: ActionLog::shared()
        std::optional<Elevation> elevation;       // default: Elevation::system()
        std::function<Environment()> environment; // default: ShellCommand::environment()
        std::string shell = "/bin/bash";
    };

    struct Request {
        std::string command;
        bool administrator = false;
        bool preview = false; // a preview is never logged
        std::string prompt;   // for the password dialog
    };

    enum class End {
        exited,    // the process ended with `status`
        cancelled, // stopped, or the password prompt was cancelled
        failed,    // it could not be started: `failure` says why
    };

    // Most text handed to the main thread at once, and most text waiting for it, in bytes.
    static constexpr size_t sliceBytes = 64 * 1024;
    static constexpr size_t pendingBytes = 1024 * 1024;

    CommandRun(Services services, Request request, QObject* parent = nullptr);
    ~CommandRun() override;

    void start();
    void stop();
    const Request& request() const { return request_; }

  signals:
    void output(const QString& text);
    // After the last output.
    void ended(CommandRun::End end, int32_t status, const QString& failure);

  private:
    struct Channel;
    void drain();

    Services services_;
    Request request_;
    std::shared_ptr<CancelToken> cancel_;
    std::shared_ptr<Channel> channel_;
    bool started_ = false;
};

} // namespace quill
