#pragma once

#include "Cleanup/ActionLog.h"
#include "Cleanup/Cleaner.h"
#include "Cleanup/CleanupItem.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quill {

class AppModel;
class CancelToken;

// The removal of the Clean Up list and its retries as administrator. The model owns it, not
// the sheet, so a run whose sheet is gone still finishes, logs every item and reaches the
// model. The cleaner blocks, so every removal runs on a worker; progress and results come
// back queued to the main thread.
class CleanupRun : public QObject {
    Q_OBJECT

  public:
    // What the run takes from the world; tests replace the remover and the log.
    struct Services {
        std::shared_ptr<const ItemRemover> remover; // default: the system's remover
        std::optional<ActionLog> log;               // default: ActionLog::shared()
    };

    struct Progress {
        int64_t done = 0;  // items finished
        int64_t total = 0; // items in the run
        QString current;   // the item being removed, to be shown
        bool operator==(const Progress&) const = default;
    };

    explicit CleanupRun(AppModel& model, QObject* parent = nullptr);
    // Stops the run and the retries and waits for the removal under way.
    ~CleanupRun() override;

    void setServices(Services services);
    ActionLog log() const;

    // ---- the run ------------------------------------------------------------------------
    // Removes the items one by one, in order, each through its own cleaner call, and hands
    // all results to the model for the scan shown now. Does nothing while a run is under way
    // (false).
    bool start(std::vector<CleanupItem> items);
    // The run ends before its next item; the item under way is finished.
    void stop();
    bool isRunning() const { return running_; }
    const Progress& progress() const { return progress_; }
    // The results of the last run in run order, with the outcomes of later retries in place.
    const std::vector<CleanupResult>& results() const { return results_; }
    // How many runs have ended; a sheet tells its own run's end from an older one.
    int64_t finishedRuns() const { return finishedRuns_; }

    // ---- retries ------------------------------------------------------------------------
    // Deletes the result's item as administrator; its new result replaces the first result
    // with the same path and reaches the model. Refused (false) while that item is retried:
    // a second try would find it gone and overwrite the success.
    bool retry(const CleanupResult& result);
    bool isRetrying(const std::string& path) const { return retrying_.contains(path); }

    // Whether the run or a retry is under way; the program waits for it before quitting.
    bool isRemoving() const { return running_ || !retrying_.empty(); }

  signals:
    void runningChanged();
    void progressChanged();
    void resultsChanged();
    void retryingChanged();
    void removingChanged();

  private:
    void setProgress(Progress progress);
    void finishRun(std::vector<CleanupResult> results, int64_t scanID);
    void finishRetry(CleanupResult result, int64_t scanID);

    AppModel& model_;
    Services services_;
    bool running_ = false;
    Progress progress_;
    std::vector<CleanupResult> results_;
    int64_t finishedRuns_ = 0;
    int64_t resultsScanID_ = -1; // the scan the shown results were made on
    std::set<std::string> retrying_;
    std::shared_ptr<CancelToken> runCancel_;
    std::shared_ptr<CancelToken> retryCancel_; // only the end of the program cancels retries
    QThreadPool pool_;
};

} // namespace quill
