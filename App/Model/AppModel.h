#pragma once

#include "App/Model/Desktop.h"
#include "App/Model/HiddenList.h"
#include "Cleanup/CleanupGuard.h"
#include "Cleanup/CleanupItem.h"
#include "Knowledge/KnowledgeReport.h"
#include "Knowledge/Rule.h"
#include "ScanCore/DiskScanner.h"
#include "ScanCore/FileTree.h"
#include "ScanCore/FileTypeStatistics.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quill {

class CancelToken;
class CleanupRun;
class KnowledgeEnvironment;
struct LoadedRules;

// When a scan started and, for the root of a volume, how many bytes it will find.
struct ScanEstimate {
    QDateTime started;
    std::optional<uint64_t> expectedBytes;
};

// A rule command waiting for the command sheet; two made from one command are two requests.
struct PendingCommand {
    QUuid id = QUuid::createUuid();
    Rule::Command command;
    bool operator==(const PendingCommand& other) const { return id == other.id; }
};

// The one model of the application, on the main thread. Views read its fields, listen to
// the change signal of each field they show, and change shared state only through its
// setters and operations. Background work (scan, statistics, analysis, recount) gets copies
// and comes back queued; a result is stored only while the scan token it started with holds.
//
// Paths are bytes (std::string as the engines give them); they become text only to be shown.
class AppModel : public QObject {
    Q_OBJECT

  public:
    struct Phase {
        enum class Kind { scanning, failed, start, ready };
        Kind kind = Kind::start;
        std::shared_ptr<DiskScanner> scanner; // scanning
        ScanEstimate estimate;                // scanning
        QString message;                      // failed: the scan engine's text
        bool is(Kind k) const { return kind == k; }
    };

    // What the model takes from the world; tests replace the parts they control.
    struct Services {
        std::shared_ptr<Desktop> desktop = Desktop::system();
        std::function<bool()> fullDiskAccessProbe; // default: probeFullDiskAccess
        std::string home;                          // default: the user's home folder
        // Made once per scan, off the main thread (it reads the password database and mounts).
        std::function<CleanupGuard(const std::string& home)> makeGuard;
        // Processors for the scan's thread count (default: the active processors).
        std::function<int64_t()> processorCount;
        // The rules of every analysis, read once, on the first analysis's thread; when they
        // cannot be read the model goes on with none (default: the shipped rule files).
        std::function<std::vector<Rule>()> loadRules;
        // The analysis; when it throws, the report is empty (default: KnowledgeBase::analyze).
        std::function<KnowledgeReport(const FileTree&, const std::vector<Rule>&, const KnowledgeEnvironment&,
                                      uint64_t minimumSize, const HiddenSuggestions&)>
            analyze;
    };

    explicit AppModel(QObject* parent = nullptr);
    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    // Cancels every running scan and tool and waits for the background work to end.
    // Called when the program quits; the model does nothing afterwards.
    void shutdown();

    // ---- fields -------------------------------------------------------------------------
    const Phase& phase() const { return phase_; }
    const FileTree* tree() const { return tree_ ? &*tree_ : nullptr; }
    std::shared_ptr<const FileTypeStatistics> fileTypes() const { return fileTypes_; }
    int64_t scanID() const { return scanID_; }
    std::shared_ptr<const KnowledgeReport> knowledge() const { return knowledge_; }
    int64_t treeRevision() const { return treeRevision_; }
    const std::vector<CleanupItem>& basket() const { return basket_; }
    bool showingCleanup() const { return showingCleanup_; }
    const std::optional<PendingCommand>& commandToRun() const { return commandToRun_; }
    std::optional<NodeId> selection() const { return selection_; }
    NodeId treemapRoot() const { return treemapRoot_; }
    std::optional<int64_t> highlightedType() const { return highlightedType_; }
    std::optional<NodeId> hoveredNode() const { return hoveredNode_; }
    // The exact path of the file shown in the preview window.
    const std::optional<std::string>& previewPath() const { return previewPath_; }
    bool showInspector() const { return showInspector_; }
    bool inspectorClosedByUser() const { return inspectorClosedByUser_; }
    const QSet<QString>& dismissedNotices() const { return dismissedNotices_; }
    bool choosingFolder() const { return choosingFolder_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool scannedWithFullDiskAccess() const { return scannedWithFullDiskAccess_; }
    bool showsCacheRecommendations() const { return showsCacheRecommendations_; }
    const HiddenList& hidden() const { return hidden_; }
    uint64_t minimumRecommendationSize() const { return minimumRecommendationSize_; }
    QUuid scanToken() const { return scanToken_; }
    // The resolved root path (bytes) of the last scan that started.
    const std::optional<std::string>& lastScanPath() const { return lastScanPath_; }
    // The guard of the shown scan (made with the home folder); none before the first result.
    std::shared_ptr<const CleanupGuard> guard() const { return guard_; }
    // The removal of the Clean Up list and its retries; it outlives the sheet that starts it.
    CleanupRun& cleanupRun() const { return *cleanupRun_; }

    void setShowingCleanup(bool value);
    void setCommandToRun(std::optional<PendingCommand> value); // every write notifies
    void setTreemapRoot(NodeId value);
    void setHighlightedType(std::optional<int64_t> value);
    void setHoveredNode(std::optional<NodeId> value);
    void setPreviewPath(std::optional<std::string> value);
    void setShowInspector(bool value); // true -> false marks the inspector closed by the user
    void dismissNotice(const QString& key);
    void setChoosingFolder(bool value);
    void setHasFullDiskAccess(bool value);
    void setShowsCacheRecommendations(bool value);     // every write is stored
    void setMinimumRecommendationSize(uint64_t value); // every write is stored; a change re-evaluates
    void setHidden(HiddenList value);                  // replaces both maps; call saveHiddenAndRefilter after

    // ---- derived ------------------------------------------------------------------------
    QString unreadableExplanation() const;
    const std::string& homeDirectory() const { return services_.home; }
    Desktop& desktop() const { return *services_.desktop; }
    // Whether background work of the model is still running (tests wait on it).
    bool isBusy() const;

    // ---- scan lifecycle -----------------------------------------------------------------
    void startScan(const std::string& path);
    // "Stop and Show Results": the scan ends early and its partial tree is applied.
    void stopScan();
    void refreshFullDiskAccess();
    ScanEstimate makeScanEstimate(const std::string& path) const;
    void applyScanResults(FileTree tree, std::shared_ptr<const FileTypeStatistics> fileTypes,
                          std::shared_ptr<const CleanupGuard> guard = {});
    void evaluateKnowledge(FileTree tree, QUuid token);
    void refreshKnowledge();
    void goToStart();

    // ---- hidden lists -------------------------------------------------------------------
    void hideRecommendation(const Recommendation& recommendation);
    void hideFolder(const Finding& finding, const Recommendation& recommendation);
    void unhideRecommendation(const QString& id);
    void unhideFolder(const std::string& path);
    void saveHiddenAndRefilter();

    // ---- navigation ---------------------------------------------------------------------
    void select(std::optional<NodeId> node);
    void zoomTo(NodeId node);
    std::optional<NodeId> zoomInTarget() const;
    void zoomIn();
    bool canZoomOut() const;
    void zoomOut();
    void zoomToTop();
    void revealInFinder(std::optional<NodeId> node = std::nullopt);
    void showInFinder(std::optional<NodeId> node = std::nullopt);
    void toggleQuickLook(std::optional<NodeId> node = std::nullopt);
    void copyPath(std::optional<NodeId> node = std::nullopt);
    void openFullDiskAccessSettings();
    void revealCleanupLog();

    // ---- Clean Up list ------------------------------------------------------------------
    std::optional<QString> cleanupRefusal(NodeId node) const;
    // The item of the node itself or of the ancestor that covers it.
    const CleanupItem* basketItem(NodeId node) const;
    uint64_t basketTotal() const;
    bool canAddToBasket(NodeId node) const;
    void addToBasket(const std::vector<NodeId>& nodes);
    void removeFromBasket(NodeId node);
    void setRemovalMethod(RemovalMethod method, NodeId node);
    void toggleBasket(std::optional<NodeId> node = std::nullopt);
    // Results of a removal made on the scan with `forScanID`; results for another scan, or
    // whose node no longer has the item's path, change nothing.
    void applyRemovalResults(const std::vector<CleanupResult>& results, int64_t forScanID);

  signals:
    void phaseChanged();
    void treeChanged();
    void fileTypesChanged();
    void scanIDChanged();
    void knowledgeChanged();
    void treeRevisionChanged();
    void basketChanged();
    void showingCleanupChanged();
    void commandToRunChanged();
    void selectionChanged();
    void treemapRootChanged();
    void highlightedTypeChanged();
    void hoveredNodeChanged();
    void previewPathChanged();
    void showInspectorChanged();
    void inspectorClosedByUserChanged();
    void dismissedNoticesChanged();
    void choosingFolderChanged();
    void hasFullDiskAccessChanged();
    void scannedWithFullDiskAccessChanged();
    void showsCacheRecommendationsChanged();
    void hiddenChanged();
    void minimumRecommendationSizeChanged();
    void scanTokenChanged();
    void lastScanPathChanged();

  private:
    void setPhase(Phase phase);
    void setSelection(std::optional<NodeId> value);
    void setTreemapRootValue(NodeId value);
    void setKnowledge(std::shared_ptr<const KnowledgeReport> report);
    void newToken();
    // Node ids from views may be stale or made up (-1 from a failed lookup): never index with them.
    bool isNode(NodeId node) const;
    std::optional<NodeId> nodeOrSelection(std::optional<NodeId> node) const;
    void indexBasketItem(size_t position); // into basketIndex_ and its ancestors' basketBelow_
    void rebuildBasketIndex();
    void startRecount(QUuid token);

    Services services_;
    Phase phase_;
    std::optional<FileTree> tree_;
    std::shared_ptr<const FileTypeStatistics> fileTypes_;
    int64_t scanID_ = 0;
    std::shared_ptr<const KnowledgeReport> knowledge_;
    int64_t treeRevision_ = 0;
    std::vector<CleanupItem> basket_;
    std::unordered_map<NodeId, size_t> basketIndex_;  // node -> position in basket_
    std::unordered_map<NodeId, int64_t> basketBelow_; // node -> items strictly inside it
    bool showingCleanup_ = false;
    std::optional<PendingCommand> commandToRun_;
    std::optional<NodeId> selection_;
    NodeId treemapRoot_ = 0;
    std::optional<int64_t> highlightedType_;
    std::optional<NodeId> hoveredNode_;
    std::optional<std::string> previewPath_;
    bool showInspector_ = false;
    bool inspectorClosedByUser_ = false;
    QSet<QString> dismissedNotices_;
    bool choosingFolder_ = false;
    bool hasFullDiskAccess_ = false;
    bool scannedWithFullDiskAccess_ = false;
    bool showsCacheRecommendations_ = true;
    HiddenList hidden_;
    uint64_t minimumRecommendationSize_ = 10'000'000;
    std::shared_ptr<DiskScanner> scanner_; // the last started scan, until it is applied or dropped
    QUuid scanToken_;
    std::optional<std::string> lastScanPath_;
    std::shared_ptr<const CleanupGuard> guard_;

    std::shared_ptr<CancelToken> tools_; // ends the analysis's tools when the program quits
    std::shared_ptr<LoadedRules> rules_; // shared with the analyses, which read them
    QThreadPool scanPool_;               // scans, statistics and guards
    QThreadPool utilityPool_;            // analyses, at a lower priority
    bool shutDown_ = false;
    std::unique_ptr<CleanupRun> cleanupRun_; // last: ends first, while the model is whole
};

// Whether this process may read every folder. Linux grants no more than the user's own
// permissions, so it always may.
bool probeFullDiskAccess();

} // namespace quill
