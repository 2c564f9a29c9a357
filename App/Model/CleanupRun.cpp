#include "App/Model/CleanupRun.h"

#include "App/Model/AppModel.h"
#include "App/Model/Background.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/Utf8.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace quill {

namespace {

QString lastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    return QString::fromStdString(repairUtf8(name));
}

// Everything a worker needs to build its cleaner, copied off the model on the main thread.
struct CleanerParts {
    std::shared_ptr<const ItemRemover> remover;
    std::shared_ptr<const CleanupGuard> guard; // null: made on the worker from `home`
    std::string home;
    ActionLog log;

    Cleaner make() const {
        // Reading the password database and the mounts would block the main thread.
        return Cleaner(remover, guard ? *guard : CleanupGuard(home), log);
    }
};

CleanerParts cleanerParts(std::shared_ptr<const ItemRemover> remover, ActionLog log, const AppModel& model) {
    if (!remover) remover = std::make_shared<SystemRemover>();
    return {std::move(remover), model.guard(), model.homeDirectory(), std::move(log)};
}

} // namespace

CleanupRun::CleanupRun(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), runCancel_(std::make_shared<CancelToken>()),
      retryCancel_(std::make_shared<CancelToken>()) {
    // The run and a few retries side by side.
    pool_.setMaxThreadCount(4);
}

CleanupRun::~CleanupRun() {
    runCancel_->cancel();
    retryCancel_->cancel();
    pool_.waitForDone();
}

void CleanupRun::setServices(Services services) {
    services_ = std::move(services);
}

ActionLog CleanupRun::log() const {
    return services_.log ? *services_.log : ActionLog::shared();
}

bool CleanupRun::start(std::vector<CleanupItem> items) {
    if (running_) return false;
    running_ = true;
    runCancel_ = std::make_shared<CancelToken>();
    const int64_t scanID = model_.scanID();
    const auto total = static_cast<int64_t>(items.size());
    setProgress(
        {0, total, items.empty() ? QString() : QString::fromStdString(repairUtf8(items.front().title))});
    emit runningChanged();
    emit removingChanged();

    CleanerParts parts = cleanerParts(services_.remover, log(), model_);
    QPointer<CleanupRun> self(this);
    std::shared_ptr<CancelToken> cancel = runCancel_;
    auto work = [self, parts = std::move(parts), items = std::move(items), cancel, total, this] {
        Cleaner cleaner = parts.make();
        std::vector<CleanupResult> results;
        for (int64_t i = 0; i < total; ++i) {
            if (cancel->cancelled()) break;
            const CleanupItem& item = items[static_cast<size_t>(i)];
            Progress progress{i, total, lastComponent(item.path)};
            QMetaObject::invokeMethod(
                this,
                [self, progress] {
                    if (self) self->setProgress(progress);
                },
                Qt::QueuedConnection);
            // One call per item: each is logged right after its removal.
            for (CleanupResult& result : cleaner.remove({item}, {}, cancel))
                results.push_back(std::move(result));
        }
        // The Trash's folder sizes, once for the whole run.
        cleaner.finish();
        return results;
    };
    runThen(pool_, this, std::move(work),
            [this, scanID](std::vector<CleanupResult> results) { finishRun(std::move(results), scanID); });
    return true;
}

void CleanupRun::stop() {
    if (running_) runCancel_->cancel();
}

void CleanupRun::setProgress(Progress progress) {
    if (progress_ == progress) return;
    progress_ = std::move(progress);
    emit progressChanged();
}

void CleanupRun::finishRun(std::vector<CleanupResult> results, int64_t scanID) {
    Q_ASSERT(running_); // one run at a time, and only a started one ends
    results_ = std::move(results);
    resultsScanID_ = scanID;
    ++finishedRuns_;
    emit resultsChanged();
    // A removal that ends after another scan was applied is only in the action log.
    model_.applyRemovalResults(results_, scanID);
    running_ = false;
    emit runningChanged();
    emit removingChanged();
}

bool CleanupRun::retry(const CleanupResult& result) {
    const std::string& path = result.item.path;
    if (retrying_.contains(path)) return false;
    retrying_.insert(path);
    emit retryingChanged();
    if (retrying_.size() == 1 && !running_) emit removingChanged();

    // The retry belongs to the scan its result was made on.
    const int64_t scanID = resultsScanID_ >= 0 ? resultsScanID_ : model_.scanID();
    CleanerParts parts = cleanerParts(services_.remover, log(), model_);
    runThen(
        pool_, this,
        [parts = std::move(parts), item = result.item, cancel = retryCancel_] {
            return parts.make().removeAsAdministrator(item, cancel);
        },
        [this, scanID](CleanupResult retried) { finishRetry(std::move(retried), scanID); });
    return true;
}

void CleanupRun::finishRetry(CleanupResult result, int64_t scanID) {
    std::string path = result.item.path;
    Q_ASSERT(retrying_.contains(path)); // a retry ends once, for an item that was retried
    auto match = std::find_if(results_.begin(), results_.end(),
                              [&](const CleanupResult& entry) { return entry.item.path == path; });
    if (match != results_.end()) {
        *match = result;
        emit resultsChanged();
    }
    model_.applyRemovalResults({result}, scanID);
    retrying_.erase(path);
    emit retryingChanged();
    if (!isRemoving()) emit removingChanged();
}

} // namespace quill
