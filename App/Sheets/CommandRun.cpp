#include "App/Sheets/CommandRun.h"

#include "Platform/ProcessLauncher.h"

#include <QMetaObject>
#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quill {

// The hand-over between the worker and the main thread. The worker waits while too much
// text is pending; the main thread takes a slice at a time and posts itself again while
// more is left, so input events get their turn between slices.
struct CommandRun::Channel {
    struct Ending {
        End end = End::cancelled;
        int32_t status = 0;
        std::string failure;
    };

    std::mutex mutex;
    std::condition_variable taken;
    CommandRun* receiver = nullptr; // null once the run is gone: output is dropped
    std::deque<std::string> chunks;
    size_t bytes = 0;
    bool posted = false;
    std::optional<Ending> ending;

    void push(std::string_view text) {
        std::unique_lock lock(mutex);
        taken.wait(lock, [&] { return bytes < pendingBytes || !receiver; });
        if (!receiver) return;
        chunks.emplace_back(text);
        bytes += text.size();
        postLocked();
    }
    void finish(Ending value) {
        std::lock_guard lock(mutex);
        ending = std::move(value);
        postLocked();
    }
    void close() {
        std::lock_guard lock(mutex);
        receiver = nullptr;
        taken.notify_all();
    }
    // The receiver is alive while the lock is held: its destructor takes the lock first, and
    // an event posted to it is dropped when it goes.
    void postLocked() {
        if (posted || !receiver) return;
        posted = true;
        QMetaObject::invokeMethod(receiver, &CommandRun::drain, Qt::QueuedConnection);
    }
};

CommandRun::CommandRun(Services services, Request request, QObject* parent)
    : QObject(parent), services_(std::move(services)), request_(std::move(request)),
      cancel_(std::make_shared<CancelToken>()), channel_(std::make_shared<Channel>()) {
    channel_->receiver = this;
}

CommandRun::~CommandRun() {
    cancel_->cancel();
    channel_->close();
}

void CommandRun::stop() {
    cancel_->cancel();
}

void CommandRun::start() {
    if (started_) return;
    started_ = true;
    QThreadPool::globalInstance()->start([channel = channel_, services = services_, request = request_,
                                          cancel = cancel_] {
        Channel::Ending ending;
        // Stopped before anything ran: nothing to log.
        if (cancel->cancelled()) return channel->finish(ending);
        try {
            Environment environment =
                services.environment ? services.environment() : ShellCommand::environment();
            OutputCallback output = [&](std::string_view text) { channel->push(text); };
            int32_t status = 0;
            if (request.administrator) {
                status = ShellCommand::runAsAdministrator(
                    request.command, request.prompt, environment, output,
                    services.elevation ? *services.elevation : Elevation::system(), cancel);
            } else {
                ShellCommand::RunOptions options;
                options.cancel = cancel;
                options.shell = services.shell;
                status = ShellCommand::run(request.command, environment, output, options);
            }
            const bool stopped = cancel->cancelled();
            if (!request.preview) {
                ActionLog log = services.log ? *services.log : ActionLog::shared();
                log.recordCommand(request.command, stopped ? std::nullopt : std::optional<int32_t>(status),
                                  request.administrator);
            }
            ending = stopped ? Channel::Ending{} : Channel::Ending{End::exited, status, {}};
        } catch (const CancellationError&) {
            ending = {}; // the password prompt was cancelled: nothing ran
        } catch (const ShellCommand::Failure& failure) {
            ending = {End::failed, 0, failure.description()};
        } catch (const std::exception& error) {
            ending = {End::failed, 0, error.what()};
        }
        channel->finish(std::move(ending));
    });
}

void CommandRun::drain() {
    std::string slice;
    std::optional<Channel::Ending> ending;
    {
        std::lock_guard lock(channel_->mutex);
        while (!channel_->chunks.empty() && slice.size() < sliceBytes) {
            slice += channel_->chunks.front();
            channel_->bytes -= channel_->chunks.front().size();
            channel_->chunks.pop_front();
        }
        if (!channel_->chunks.empty()) {
            QMetaObject::invokeMethod(this, &CommandRun::drain, Qt::QueuedConnection);
        } else {
            channel_->posted = false;
            ending = std::move(channel_->ending);
            channel_->ending.reset();
        }
        channel_->taken.notify_all();
    }
    if (!slice.empty()) emit output(QString::fromUtf8(slice));
    if (ending) emit ended(ending->end, ending->status, QString::fromStdString(ending->failure));
}

} // namespace quill
