/*
 * Keeps the state of one scanned tree and carries it from the scan through cleanup suggestions to
 * removal. startScan works on a background pool, applyScanResults swaps in the finished tree and
 * resets what pointed into the old one, and evaluateKnowledge analyses a copy on a second pool.
 * Background results are checked against scanToken_ when they come back, so newToken is the way to
 * disown work still under way. Node ids are positions in the current tree, which is why ids from
 * outside go through isNode. The Clean Up list has two lookup maps beside it that have to be
 * rebuilt when items are erased.
 */
#include "App/Model/AppModel.h"

#include "App/Model/Background.h"
#include "App/Model/CleanupRun.h"
#include "App/Model/Settings.h"
#include "Cleanup/ActionLog.h"
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/ProcessRunner.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/Processors.h"
#include "Platform/VolumeCapacity.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace quill {

// The rules, read once, on the first analysis's thread; an empty list when they cannot be read.
struct LoadedRules {
    // Two analyses can run at once, so both may ask for the rules together: one loads and the
    // other waits. After that the vector is not written again, so the reference from get can be
    // read without a lock.
    std::once_flag once;
    std::vector<Rule> rules;

    const std::vector<Rule>& get(const std::function<std::vector<Rule>()>& load) {
        // The exception is caught inside the call_once body because one that escaped would leave
        // the flag unset and the next analysis would load again. A failed load counts as done.
        std::call_once(once, [&] {
            try {
                rules = load();
            } catch (const std::exception&) {
                rules.clear();
            }
        });
        return rules;
    }
};

namespace {

// What the scan's worker hands back.
struct ScanOutcome {
    // The statistics and the guard are made after the scan has returned, and all three travel to
    // the main thread as one value, so they are applied together or dropped together.
    FileTree tree;
    std::shared_ptr<const FileTypeStatistics> fileTypes;
    std::shared_ptr<const CleanupGuard> guard;
};

// The analysis may wait on tools and walks the whole tree: below the window's work.
void lowerThisThreadsPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

// Fills the services the caller left unset, so the model can call them without null checks. A
// caller that sets just home, for example, still gets the default probe, guard, rules and
// analysis.
AppModel::Services completed(AppModel::Services services) {
    if (!services.desktop) services.desktop = Desktop::system();
    if (!services.fullDiskAccessProbe) services.fullDiskAccessProbe = probeFullDiskAccess;
    if (services.home.empty()) services.home = homeFolder();
    if (!services.makeGuard) services.makeGuard = [](const std::string& home) { return CleanupGuard(home); };
    if (!services.processorCount)
        services.processorCount = [] { return static_cast<int64_t>(activeProcessorCount()); };
    if (!services.loadRules) services.loadRules = KnowledgeBase::resourceRules;
    if (!services.analyze) services.analyze = KnowledgeBase::analyze;
    return services;
}

// Takes the length from the string and does no text conversion, so a path that is not valid UTF-8
// reaches the desktop byte for byte.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool probeFullDiskAccess() {
    // Linux has no access grant beyond the user's own permissions: only root reads everything.
    return ::geteuid() == 0;
}

AppModel::AppModel(QObject* parent) : AppModel(Services(), parent) {}

// The services are completed in the initializer list because the body calls the probe at once.
// Fields are written directly, without signals, as nobody can be connected yet.
AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), services_(completed(std::move(services))), tools_(std::make_shared<CancelToken>()),
      rules_(std::make_shared<LoadedRules>()) {
    hasFullDiskAccess_ = services_.fullDiskAccessProbe();
    showsCacheRecommendations_ = storedBool("showsCacheRecommendations").value_or(true);
    hidden_ = HiddenList::load();
    minimumRecommendationSize_ = storedMinimumRecommendationSize();
    scanToken_ = QUuid::createUuid();
    // A scan (with its statistics), its volume estimate, and a cancelled scan still ending.
    scanPool_.setMaxThreadCount(3);
    // An analysis disowned by a new token is not stopped, so the second thread lets its
    // replacement start without waiting for it.
    utilityPool_.setMaxThreadCount(2);
    cleanupRun_ = std::make_unique<CleanupRun>(*this);
}

AppModel::~AppModel() {
    // The volume estimate runs on a pool thread through this object, so the pools must be empty
    // before the members are destroyed.
    shutdown();
}

// The flag lets the destructor follow an explicit call without doing the work twice; startScan and
// evaluateKnowledge also check it and start nothing more.
void AppModel::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The token changes before the waits, so a result that is already queued for the main thread
    // no longer matches.
    newToken();
    if (scanner_) scanner_->cancel();
    if (phase_.scanner) phase_.scanner->cancel();
    // All cancelling comes before the waits, because waitForDone blocks this thread until the
    // running tasks have returned.
    tools_->cancel();
    scanPool_.waitForDone();
    utilityPool_.waitForDone();
}

// Looks at pool threads alone, so it can turn false while a finished task's result still waits in
// the main thread's event queue.
bool AppModel::isBusy() const {
    return scanPool_.activeThreadCount() > 0 || utilityPool_.activeThreadCount() > 0;
}

// ---- fields ---------------------------------------------------------------------------

void AppModel::setPhase(Phase phase) {
    phase_ = std::move(phase);
    emit phaseChanged();
}

// Null stands for no report yet. An analysis that throws gives an empty report instead, so a view
// can tell waiting from nothing found.
void AppModel::setKnowledge(std::shared_ptr<const KnowledgeReport> report) {
    knowledge_ = std::move(report);
    emit knowledgeChanged();
}

// Background work keeps a copy of the token it started with, so call this before passing
// scanToken_ to new work; in the other order the new work would be disowned too.
void AppModel::newToken() {
    scanToken_ = QUuid::createUuid();
    emit scanTokenChanged();
}

void AppModel::setShowingCleanup(bool value) {
    if (showingCleanup_ == value) return;
    showingCleanup_ = value;
    emit showingCleanupChanged();
}

void AppModel::setCommandToRun(std::optional<PendingCommand> value) {
    commandToRun_ = std::move(value);
    emit commandToRunChanged();
}

void AppModel::setSelection(std::optional<NodeId> value) {
    if (selection_ == value) return;
    selection_ = value;
    emit selectionChanged();
}

void AppModel::setTreemapRootValue(NodeId value) {
    if (treemapRoot_ == value) return;
    treemapRoot_ = value;
    emit treemapRootChanged();
}

// An id outside the tree is ignored and the old zoom root stays. Without a tree there is nothing
// to check against, and the value is stored as it is.
void AppModel::setTreemapRoot(NodeId value) {
    if (tree_ && !isNode(value)) return;
    setTreemapRootValue(value);
}

void AppModel::setHighlightedType(std::optional<int64_t> value) {
    if (highlightedType_ == value) return;
    highlightedType_ = value;
    emit highlightedTypeChanged();
}

// An id outside the tree leaves the old hover in place, while an empty value passes the check and
// clears it.
void AppModel::setHoveredNode(std::optional<NodeId> value) {
    if (value && tree_ && !isNode(*value)) return;
    if (hoveredNode_ == value) return;
    hoveredNode_ = value;
    emit hoveredNodeChanged();
}

void AppModel::setPreviewPath(std::optional<std::string> value) {
    if (previewPath_ == value) return;
    previewPath_ = std::move(value);
    emit previewPathChanged();
}

void AppModel::setShowInspector(bool value) {
    // Read before the write, since the step from shown to hidden is what sets
    // inspectorClosedByUser_. From then on select no longer opens the inspector by itself, until
    // applyScanResults clears the flag.
    bool wasShown = showInspector_;
    if (showInspector_ != value) {
        showInspector_ = value;
        emit showInspectorChanged();
    }
    if (wasShown && !value && !inspectorClosedByUser_) {
        inspectorClosedByUser_ = true;
        emit inspectorClosedByUserChanged();
    }
}

void AppModel::dismissNotice(const QString& key) {
    if (dismissedNotices_.contains(key)) return;
    dismissedNotices_.insert(key);
    emit dismissedNoticesChanged();
}

void AppModel::setChoosingFolder(bool value) {
    if (choosingFolder_ == value) return;
    choosingFolder_ = value;
    emit choosingFolderChanged();
}

void AppModel::setHasFullDiskAccess(bool value) {
    if (hasFullDiskAccess_ == value) return;
    hasFullDiskAccess_ = value;
    emit hasFullDiskAccessChanged();
}

void AppModel::setShowsCacheRecommendations(bool value) {
    // Stored before the comparison, so choosing the value that is already in effect by default
    // still writes it to the settings.
    appSettings().setValue("showsCacheRecommendations", value);
    if (showsCacheRecommendations_ == value) return;
    showsCacheRecommendations_ = value;
    emit showsCacheRecommendationsChanged();
}

void AppModel::setMinimumRecommendationSize(uint64_t value) {
    appSettings().setValue("minimumRecommendationSize", QVariant::fromValue<qulonglong>(value));
    if (minimumRecommendationSize_ == value) return;
    minimumRecommendationSize_ = value;
    emit minimumRecommendationSizeChanged();
    // The minimum size is an input of the analysis, so the present report cannot be adapted and a
    // new one is made.
    refreshKnowledge();
}

void AppModel::setHidden(HiddenList value) {
    if (hidden_ == value) return;
    hidden_ = std::move(value);
    emit hiddenChanged();
}

// Goes by the rights the last scan started with and not by a later probe, because those decided
// what could be read.
QString AppModel::unreadableExplanation() const {
    if (scannedWithFullDiskAccess_) return tr("Protected by the system. Even root can't read it.");
    return tr("Couldn't be read. Your user has no permission to read it.");
}

// ---- scan lifecycle -------------------------------------------------------------------

void AppModel::refreshFullDiskAccess() {
    setHasFullDiskAccess(services_.fullDiskAccessProbe());
}

// Ends the scan under way and starts another in the background. Views see the scanning phase at
// once, while the previous tree stays in place until applyScanResults replaces it.
void AppModel::startScan(const std::string& path) {
    if (shutDown_) return;
    if (scanner_) scanner_->cancel();
    refreshFullDiskAccess();

    ScanOptions options;
    // At most four threads: 16 processors give 4, 3 give 3, and 1 or 0 gives 1.
    int64_t processors = std::min<int64_t>(services_.processorCount(), 4);
    options.threadCount = processors >= 2 ? processors : 1;
    options.crossMountPoints = false;
    options.unreadablePathLimit = 1000;
    // Linux has no privacy-protected folders, so nothing is read one at a time.
    if (!hasFullDiskAccess_) options.oneAtATimePaths = {};

    std::shared_ptr<DiskScanner> scanner;
    try {
        scanner = std::make_shared<DiskScanner>(path, options);
    } catch (const ScanError& error) {
        // The earlier scan was cancelled above but may still deliver a partial tree; the new token
        // keeps that tree from replacing the failed phase. The shown tree and lastScanPath_ stay
        // as they were.
        newToken();
        Phase failed;
        failed.kind = Phase::Kind::failed;
        failed.message = QString::fromStdString(error.what());
        setPhase(std::move(failed));
        return;
    }

    newToken();
    const QUuid token = scanToken_;
    if (lastScanPath_ != scanner->rootPath()) {
        lastScanPath_ = scanner->rootPath();
        emit lastScanPathChanged();
    }
    if (scannedWithFullDiskAccess_ != hasFullDiskAccess_) {
        scannedWithFullDiskAccess_ = hasFullDiskAccess_;
        emit scannedWithFullDiskAccessChanged();
    }
    // The same scanner is held twice: scanner_ is what stopScan and goToStart cancel, and the one
    // in the phase tells a late volume estimate whether its scan is still the one shown.
    scanner_ = scanner;
    Phase scanning;
    scanning.kind = Phase::Kind::scanning;
    scanning.scanner = scanner;
    scanning.estimate.started = QDateTime::currentDateTime();
    setPhase(std::move(scanning));
    // The volume's capacity comes from the file system, which a dead network mount can hold up.
    runThen(
        scanPool_, this, [this, root = scanner->rootPath()] { return makeScanEstimate(root); },
        [this, scanner] { return phase_.scanner == scanner; },
        [this](ScanEstimate estimate) {
            if (!estimate.expectedBytes) return;
            // Just the size is taken over. The estimate carries a start time of its own, which is
            // later than the one already in the phase.
            phase_.estimate.expectedBytes = estimate.expectedBytes;
            emit phaseChanged();
        });

    // Copied into locals so that the worker does not reach into the model from another thread.
    auto makeGuard = services_.makeGuard;
    std::string home = services_.home;
    runThen(
        scanPool_, this,
        [scanner, makeGuard, home] {
            ScanOutcome outcome;
            outcome.tree = scanner->scan();
            // On the scan's threads, which are free again now.
            outcome.fileTypes = std::make_shared<const FileTypeStatistics>(
                outcome.tree, static_cast<int>(scanner->options().threadCount));
            outcome.guard = std::make_shared<const CleanupGuard>(makeGuard(home));
            return outcome;
        },
        [this, token, scanner](ScanOutcome outcome) {
            // The scan is over whether or not its result is still wanted.
            if (scanner_ == scanner) scanner_.reset();
            // A stopped scan still has its token, so its partial tree goes on to be applied. After
            // a newer scan, goToStart or shutdown the token differs and the result is dropped.
            if (scanToken_ != token) return;
            // The model gets a copy of the tree here and the next line moves the original into the
            // analysis, so the two calls cannot change places.
            applyScanResults(outcome.tree, std::move(outcome.fileTypes), std::move(outcome.guard));
            evaluateKnowledge(std::move(outcome.tree), token);
        });
}

// Leaves the token alone, unlike goToStart, and that is what lets the partial result through when
// the scanner returns.
void AppModel::stopScan() {
    if (scanner_) scanner_->cancel();
}

// Reads no field of the model, which is what allows startScan to run it on a pool thread.
ScanEstimate AppModel::makeScanEstimate(const std::string& path) const {
    ScanEstimate estimate;
    estimate.started = QDateTime::currentDateTime();
    // A mount point of the mount table is the root of a volume; its used blocks are what
    // the scan will find (root's reserve is free space nobody's files fill).
    MountTable mounts = MountTable::read();
    // A folder inside a volume holds an unknown share of the volume's used bytes, so for such a
    // path the estimate has a start time but no size.
    if (!mounts.isMountPoint(path)) return estimate;
    if (auto capacity = volumeCapacity(path)) estimate.expectedBytes = capacity->used;
    return estimate;
}

void AppModel::applyScanResults(FileTree tree, std::shared_ptr<const FileTypeStatistics> fileTypes,
                                std::shared_ptr<const CleanupGuard> guard) {
    // All of these change before anyone hears of one: a view told of the new tree must not
    // find the old report's node ids beside it.
    tree_ = std::move(tree);
    fileTypes_ = std::move(fileTypes);
    knowledge_.reset();
    // The scan brings a guard made on its worker. A caller that passes none has one made here, on
    // the calling thread.
    guard_ =
        guard ? std::move(guard) : std::make_shared<const CleanupGuard>(services_.makeGuard(services_.home));
    // Selection, zoom root, hover, the highlighted type and the list refer to the old tree.
    const bool hadSelection = selection_.has_value(), hadRoot = treemapRoot_ != 0,
               hadHover = hoveredNode_.has_value(), hadType = highlightedType_.has_value();
    // These fields are reset directly because their setters would emit between one reset and the
    // next. The flags taken above tell which signals to send once all of them are done.
    selection_.reset();
    treemapRoot_ = 0;
    hoveredNode_.reset();
    highlightedType_.reset();
    basket_.clear();
    rebuildBasketIndex();
    emit knowledgeChanged();
    emit fileTypesChanged();
    emit treeChanged();
    if (hadSelection) emit selectionChanged();
    if (hadRoot) emit treemapRootChanged();
    if (hadHover) emit hoveredNodeChanged();
    if (hadType) emit highlightedTypeChanged();
    setPreviewPath(std::nullopt);

    // If the inspector was open, this setter marks it as closed by the user. The flag is therefore
    // cleared afterwards, so that the first selection in the new tree can open the inspector
    // again.
    setShowInspector(false);
    if (inspectorClosedByUser_) {
        inspectorClosedByUser_ = false;
        emit inspectorClosedByUserChanged();
    }
    if (!dismissedNotices_.isEmpty()) {
        dismissedNotices_.clear();
        emit dismissedNoticesChanged();
    }
    emit basketChanged();
    // A "Clean Up…" chosen while the scan ran must not open the sheet over the new result.
    setShowingCleanup(false);

    // A removal remembers the scan id it started with, and applyRemovalResults compares it with
    // this one to turn away results for an earlier tree.
    ++scanID_;
    emit scanIDChanged();
    Phase ready;
    ready.kind = Phase::Kind::ready;
    // The ready phase is announced last, so a listener finds the tree, the empty list and the new
    // scan id in place.
    setPhase(std::move(ready));
}

// Takes its settings as copies on the main thread and then analyses in the background. The token
// belongs to the caller's request, and the report is stored if it still holds at delivery.
void AppModel::evaluateKnowledge(FileTree tree, QUuid token) {
    if (shutDown_) return;
    const uint64_t minimumSize = minimumRecommendationSize_;
    const HiddenSuggestions hiddenAtStart = hidden_.suggestions();
    const std::string home = services_.home;
    auto tools = tools_;
    // One shared, constant tree serves both the worker and the delivery step, which may need it to
    // regroup the report.
    auto shared = std::make_shared<const FileTree>(std::move(tree));
    runThen(
        utilityPool_, this,
        [shared, minimumSize, hiddenAtStart, home, tools, rules = rules_, load = services_.loadRules,
         analyze = services_.analyze] {
            // The lower priority stays with the pool thread after the task, so work that should
            // run at normal priority does not belong in this pool.
            lowerThisThreadsPriority();
            try {
                KnowledgeEnvironment environment(home, std::nullopt, std::chrono::system_clock::now(),
                                                 std::make_shared<ProcessRunner>(15.0, tools));
                return std::make_shared<const KnowledgeReport>(
                    analyze(*shared, rules->get(load), environment, minimumSize, hiddenAtStart));
            } catch (const std::exception&) {
                return std::make_shared<const KnowledgeReport>(KnowledgeReport::empty());
            }
        },
        [this, token] { return scanToken_ == token; },
        [this, shared, hiddenAtStart](std::shared_ptr<const KnowledgeReport> report) {
            // The user may have hidden or unhidden something while the analysis ran. Regrouping
            // the finished report with the current lists brings it up to date without a second
            // analysis.
            HiddenSuggestions hiddenNow = hidden_.suggestions();
            if (hiddenNow == hiddenAtStart) {
                setKnowledge(std::move(report));
            } else {
                setKnowledge(std::make_shared<const KnowledgeReport>(report->regrouped(hiddenNow, *shared)));
            }
        });
}

void AppModel::refreshKnowledge() {
    // Outside the ready phase nothing is lost by returning: a scan's result is analysed when it
    // arrives, with the settings of that moment.
    if (!tree_ || !phase_.is(Phase::Kind::ready)) return;
    newToken();
    setKnowledge(nullptr);
    evaluateKnowledge(*tree_, scanToken_);
}

void AppModel::goToStart() {
    if (scanner_) scanner_->cancel();
    scanner_.reset();
    // With the token changed as well, the partial tree of the cancelled scan is dropped when it
    // arrives and cannot bring the user back from the start page.
    newToken();
    tree_.reset();
    fileTypes_.reset();
    knowledge_.reset();
    emit knowledgeChanged();
    emit fileTypesChanged();
    emit treeChanged();
    setSelection(std::nullopt);
    if (!basket_.empty()) {
        basket_.clear();
        rebuildBasketIndex();
        emit basketChanged();
    }
    setShowingCleanup(false);
    Phase start;
    start.kind = Phase::Kind::start;
    setPhase(std::move(start));
}

// ---- hidden lists ---------------------------------------------------------------------

void AppModel::hideRecommendation(const Recommendation& recommendation) {
    hidden_.recommendations[QString::fromStdString(recommendation.id)] =
        QString::fromStdString(recommendation.title);
    emit hiddenChanged();
    saveHiddenAndRefilter();
}

void AppModel::hideFolder(const Finding& finding, const Recommendation& recommendation) {
    if (!tree_) return;
    // Keyed by path because a node id holds for one tree, while this entry is saved and has to
    // match in later scans.
    hidden_.folders[tree_->bytePath(finding.node)] = QString::fromStdString(recommendation.title);
    emit hiddenChanged();
    saveHiddenAndRefilter();
}

void AppModel::unhideRecommendation(const QString& id) {
    if (hidden_.recommendations.erase(id) > 0) emit hiddenChanged();
    saveHiddenAndRefilter();
}

void AppModel::unhideFolder(const std::string& path) {
    if (hidden_.folders.erase(path) > 0) emit hiddenChanged();
    saveHiddenAndRefilter();
}

// Regroups the report at hand, so the token stays and no analysis starts. If no report is there
// yet, the running analysis picks up the change in its delivery step.
void AppModel::saveHiddenAndRefilter() {
    HiddenList::save(hidden_);
    if (tree_ && knowledge_)
        setKnowledge(
            std::make_shared<const KnowledgeReport>(knowledge_->regrouped(hidden_.suggestions(), *tree_)));
}

// ---- navigation -----------------------------------------------------------------------

bool AppModel::isNode(NodeId node) const {
    // Checks the range alone: 0 is the top of the tree and nodeCount() - 1 the last id. A node
    // marked as removed still passes.
    return tree_ && node >= 0 && node < tree_->nodeCount();
}

// A given node wins over the selection. If the given id is invalid the answer is empty and does
// not fall back on the selection, so an operation cannot hit an item nobody asked for.
std::optional<NodeId> AppModel::nodeOrSelection(std::optional<NodeId> node) const {
    std::optional<NodeId> chosen = node ? node : selection_;
    if (chosen && !isNode(*chosen)) return std::nullopt;
    return chosen;
}

void AppModel::select(std::optional<NodeId> node) {
    if (node && tree_ && !isNode(*node)) return;
    setSelection(node);
    if (!node) return;
    if (!showInspector_ && !inspectorClosedByUser_) setShowInspector(true);
    if (!tree_ || tree_->isDescendant(*node, treemapRoot_)) return;
    // The node lies outside the zoomed folder, so the zoom climbs until it contains the node.
    // Zoomed into /a/b with /a/c/f selected, /a/b does not hold it but /a does, and /a becomes the
    // root.
    NodeId candidate = treemapRoot_;
    while (!tree_->isDescendant(*node, candidate)) {
        auto parent = tree_->parent(candidate);
        if (!parent) break;
        candidate = *parent;
    }
    setTreemapRootValue(candidate);
}

// Files, empty folders and the folder already zoomed into are ignored, so the treemap does not end
// up on a node without children.
void AppModel::zoomTo(NodeId node) {
    if (!isNode(node) || tree_->kind(node) != NodeKind::directory || tree_->children(node).empty() ||
        node == treemapRoot_)
        return;
    setTreemapRootValue(node);
}

// One step from the zoom root towards the selection, relying on ancestors() listing the path from
// the top down. With the root at /a and /a/b/c/f selected, the entry after /a is /a/b. A selection
// outside the zoom root has no such step.
std::optional<NodeId> AppModel::zoomInTarget() const {
    if (!tree_ || !selection_) return std::nullopt;
    std::vector<NodeId> path = tree_->ancestors(*selection_);
    auto at = std::find(path.begin(), path.end(), treemapRoot_);
    if (at == path.end() || at + 1 == path.end()) return std::nullopt;
    NodeId next = *(at + 1);
    if (tree_->kind(next) != NodeKind::directory || tree_->children(next).empty()) return std::nullopt;
    return next;
}

void AppModel::zoomIn() {
    if (auto target = zoomInTarget()) setTreemapRootValue(*target);
}

bool AppModel::canZoomOut() const {
    return tree_ && treemapRoot_ != 0;
}

void AppModel::zoomOut() {
    if (!tree_) return;
    if (auto parent = tree_->parent(treemapRoot_); parent && *parent != treemapRoot_)
        setTreemapRootValue(*parent);
}

void AppModel::zoomToTop() {
    if (tree_ && treemapRoot_ != 0) setTreemapRootValue(0);
}

// Differs from showInFinder for directories: they go to showFolder, while other nodes go to
// showItems in both methods.
void AppModel::revealInFinder(std::optional<NodeId> node) {
    node = nodeOrSelection(node);
    if (!tree_ || !node) return;
    QByteArray path = bytes(tree_->bytePath(*node));
    if (tree_->kind(*node) == NodeKind::directory)
        services_.desktop->showFolder(path);
    else
        services_.desktop->showItems(path);
}

void AppModel::showInFinder(std::optional<NodeId> node) {
    node = nodeOrSelection(node);
    if (!tree_ || !node) return;
    services_.desktop->showItems(bytes(tree_->bytePath(*node)));
}

// An open preview is closed whatever node is passed, so previewing another file takes a second
// call.
void AppModel::toggleQuickLook(std::optional<NodeId> node) {
    if (previewPath_) {
        setPreviewPath(std::nullopt);
        return;
    }
    node = nodeOrSelection(node);
    if (!tree_ || !node) return;
    setPreviewPath(tree_->bytePath(*node));
}

void AppModel::copyPath(std::optional<NodeId> node) {
    node = nodeOrSelection(node);
    if (!tree_ || !node) return;
    services_.desktop->copyPath(bytes(tree_->bytePath(*node)));
}

// Linux grants no more than the user's permissions, so there is no access pane to open.
void AppModel::openFullDiskAccessSettings() {}

void AppModel::revealCleanupLog() {
    const std::string& file = ActionLog::shared().path();
    struct stat info {};
    // The log file may not exist yet, and then a folder is shown in its place.
    if (::stat(file.c_str(), &info) == 0) {
        services_.desktop->showItems(bytes(file));
        return;
    }
    // The folder two levels above the log: ~/.local/state when the log is
    // ~/.local/state/Quillstead/Cleanup.log.
    std::string folder = file;
    // Works on the text of the path, so the folders need not exist. /x/y/z.log becomes /x/y and
    // then /x; when the last slash is the first character or there is none, the result is / and
    // stays that.
    for (int level = 0; level < 2; ++level) {
        size_t slash = folder.rfind('/');
        folder = slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
    }
    services_.desktop->showFolder(bytes(folder));
}

// ---- Clean Up list --------------------------------------------------------------------

std::optional<QString> AppModel::cleanupRefusal(NodeId node) const {
    // The answer is the reason against adding the node, so an empty one means it may go into the
    // list.
    if (!isNode(node)) return tr("Nothing scanned.");
    if (!guard_) return std::nullopt;
    if (auto reason = guard_->reasonForNode(node, *tree_)) return QString::fromStdString(*reason);
    return std::nullopt;
}

// The pointer leads into basket_ and holds until the list next changes. The search does one map
// lookup per level on the way up, so its cost grows with the depth of the node and not with the
// length of the list.
const CleanupItem* AppModel::basketItem(NodeId node) const {
    if (!isNode(node) || basket_.empty()) return nullptr;
    // No item lies inside another, so at most one item is the node or one of its ancestors.
    std::optional<NodeId> current = node;
    while (current) {
        if (auto it = basketIndex_.find(*current); it != basketIndex_.end()) return &basket_[it->second];
        current = tree_->parent(*current);
    }
    return nullptr;
}

// Items do not lie inside one another, so no subtree is added twice.
uint64_t AppModel::basketTotal() const {
    uint64_t total = 0;
    for (const CleanupItem& item : basket_)
        total += item.size;
    return total;
}

// A node inside a listed folder is refused as well, because basketItem finds the item above it.
// This keeps items from nesting.
bool AppModel::canAddToBasket(NodeId node) const {
    return !cleanupRefusal(node) && !basketItem(node);
}

// The item must already stand in basket_ at this position. Listing /a/b/c adds one to the counts
// of /a/b, of /a and of every folder above, which lets addToBasket see at once whether a folder
// has items inside.
void AppModel::indexBasketItem(size_t position) {
    NodeId node = basket_[position].node;
    basketIndex_.emplace(node, position);
    if (tree_)
        for (auto up = tree_->parent(node); up; up = tree_->parent(*up))
            ++basketBelow_[*up];
}

// Erasing an item moves the later ones forward, so the stored positions would point at the wrong
// items without this.
void AppModel::rebuildBasketIndex() {
    basketIndex_.clear();
    basketBelow_.clear();
    for (size_t i = 0; i < basket_.size(); ++i)
        indexBasketItem(i);
}

void AppModel::addToBasket(const std::vector<NodeId>& nodes) {
    if (!tree_) return;
    const bool deletesSafeItems = storedBool("deletesSafeItemsImmediately").value_or(false);
    bool changed = false;
    for (NodeId node : nodes) {
        // Checked against the list as it grows, so a node given twice, or one inside a folder
        // added earlier in the same call, is skipped.
        if (!canAddToBasket(node)) continue;
        // Items inside the node give way to one item for the node.
        if (auto below = basketBelow_.find(node); below != basketBelow_.end() && below->second > 0) {
            // With /a/b and /a/c listed, adding /a leaves /a alone, and their bytes are not
            // counted a second time in the total.
            std::erase_if(basket_,
                          [&](const CleanupItem& item) { return tree_->isDescendant(item.node, node); });
            rebuildBasketIndex();
        }
        std::optional<KnowledgeReport::Covering> covering;
        if (knowledge_) covering = knowledge_->findingCovering(node, *tree_);
        CleanupItem item;
        item.node = node;
        item.path = tree_->bytePath(node);
        // The finding's title is used when the finding is for this very node. A node inside a
        // found folder keeps its own name but still takes the safety of that folder's rule below.
        item.title = covering && !covering->isAncestor ? covering->finding->title() : tree_->name(node);
        item.size = tree_->allocatedSize(node);
        if (covering) item.safety = covering->finding->rule.safety;
        item.method = RemovalMethod::trash;
        // Deleting at once takes both the user's setting and the item's permission; otherwise the
        // item goes to the trash.
        if (deletesSafeItems && item.allowsDelete()) item.method = RemovalMethod::delete_;
        basket_.push_back(std::move(item));
        indexBasketItem(basket_.size() - 1);
        changed = true;
    }
    if (changed) emit basketChanged();
}

void AppModel::removeFromBasket(NodeId node) {
    // A node that is merely covered by a listed folder is not in the index, so removing it changes
    // nothing.
    if (!basketIndex_.contains(node)) return;
    std::erase_if(basket_, [node](const CleanupItem& item) { return item.node == node; });
    rebuildBasketIndex();
    emit basketChanged();
}

void AppModel::setRemovalMethod(RemovalMethod method, NodeId node) {
    auto it = basketIndex_.find(node);
    if (it == basketIndex_.end()) return;
    // Changed in place, so positions stay valid and the maps need no rebuild.
    CleanupItem& item = basket_[it->second];
    if (!item.allows(method) || item.method == method) return;
    item.method = method;
    emit basketChanged();
}

void AppModel::toggleBasket(std::optional<NodeId> node) {
    node = nodeOrSelection(node);
    if (!node) return;
    // For a node inside a listed folder neither branch has an effect: it is not an item itself,
    // and addToBasket skips covered nodes.
    if (basketIndex_.contains(*node))
        removeFromBasket(*node);
    else
        addToBasket({*node});
}

// Sorts the results first, edits a copy of the tree, and puts the tree and the list in place
// before views are told. Freed bytes are capped at the item's size, as the unsigned value would
// wrap otherwise: 5 MB freed from a 3 MB item leaves 0.
void AppModel::applyRemovalResults(const std::vector<CleanupResult>& results, int64_t forScanID) {
    // A removal that finishes after another scan was applied is only in the action log.
    if (!tree_ || forScanID != scanID_) return;
    std::vector<NodeId> removed;
    std::vector<std::pair<NodeId, uint64_t>> partlyRemoved; // node, bytes freed
    for (const CleanupResult& result : results) {
        // An item that was not removed but freed some bytes counts as partly removed. One that
        // freed nothing leaves the tree as it is.
        if (!result.outcome.isRemoved() && result.freedBytes == 0) continue;
        NodeId node = result.item.node;
        // The top of the tree is not taken out, and a node already marked as removed is not taken
        // off a second time.
        if (node == 0 || !isNode(node) || tree_->isRemoved(node)) continue;
        if (tree_->bytePath(node) != result.item.path) continue;
        if (result.outcome.isRemoved())
            removed.push_back(node);
        else
            partlyRemoved.emplace_back(node, result.freedBytes);
    }
    if (removed.empty() && partlyRemoved.empty()) return;

    FileTree edited = *tree_;
    edited.markRemoved(removed);
    for (auto [node, freed] : partlyRemoved)
        edited.markPartlyRemoved(node, freed);
    // A partly removed item stays, with what is left of it.
    for (auto [node, freed] : partlyRemoved)
        if (auto it = basketIndex_.find(node); it != basketIndex_.end())
            basket_[it->second].size -= std::min(freed, basket_[it->second].size);
    std::unordered_set<NodeId> gone(removed.begin(), removed.end());
    std::erase_if(basket_, [&](const CleanupItem& item) { return gone.contains(item.node); });
    tree_ = std::move(edited);
    // Has to follow the swap, because the counts for the folders above each item are gathered
    // through tree_.
    rebuildBasketIndex();
    // A removed selection becomes none before views hear of the new tree, so that none of them
    // takes a neighbour of the removed row for the user's choice.
    if (selection_ && tree_->isRemoved(*selection_)) setSelection(std::nullopt);
    emit basketChanged();
    emit treeChanged();

    // If the zoomed folder is gone, the zoom climbs to the nearest one still there. Node 0 was
    // kept out of the removed list above, so the climb has an end.
    NodeId root = treemapRoot_;
    while (tree_->isRemoved(root))
        if (auto parent = tree_->parent(root))
            root = *parent;
        else
            break;
    setTreemapRootValue(root);
    setHoveredNode(std::nullopt);
    setHighlightedType(std::nullopt);

    // The scan id stays the same, so results of a further removal from this scan are still
    // accepted. The revision tells views that the same tree has new contents.
    ++treeRevision_;
    emit treeRevisionChanged();
    // Drops any analysis of the tree as it was before the removal; the recount started below gets
    // the new token and passes it on to its own analysis.
    newToken();
    setKnowledge(nullptr);
    startRecount(scanToken_);
}

// Counts the file types again and then starts the analysis from the delivery step, both on the
// same copy of the tree. Until the count arrives, fileTypes_ holds the figures from before the
// removal.
void AppModel::startRecount(QUuid token) {
    auto tree = std::make_shared<const FileTree>(*tree_);
    runThen(
        scanPool_, this,
        [tree] {
            return std::make_shared<const FileTypeStatistics>(
                *tree, static_cast<int>(ScanOptions::defaultThreadCount()));
        },
        [this, token] { return scanToken_ == token; },
        [this, token, tree](std::shared_ptr<const FileTypeStatistics> fileTypes) {
            fileTypes_ = std::move(fileTypes);
            emit fileTypesChanged();
            evaluateKnowledge(*tree, token);
        });
}

} // namespace quill
