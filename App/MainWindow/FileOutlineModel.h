#pragma once

#include "App/Model/AppModel.h"

#include <QAbstractItemModel>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quill {

// The collation keys of one folder's children, in the folder's tree order: the bytes of each
// key in one buffer. Names in one folder often begin alike, so each key also keeps the sixteen
// bytes after the part that all keys share; they decide most comparisons without the buffer.
struct OutlineNameKeys {
    std::vector<char> bytes;                    // every key, each ending in a zero byte
    std::vector<size_t> offsets;                // where each child's key begins
    size_t shared = 0;                          // bytes at the start of every key that are the same in all
    std::vector<std::array<uint64_t, 2>> heads; // the sixteen bytes after them, big-endian
    // Orders by the whole key; 0 for keys that are equal.
    int compare(size_t a, size_t b) const;
};

// The children of one folder in display order; a pure function, safe on any thread.
// Ties keep tree order ascending and come out reversed descending. `keys` is used for the
// name column and made when it is empty.
std::vector<NodeId> sortedOutlineChildren(const FileTree& tree, NodeId folder, int column, bool ascending,
                                          std::shared_ptr<const OutlineNameKeys>& keys);

// The outline's rows, answered lazily from the shown tree: an index's internal id is its node
// id, and a folder's children are put in order only when the folder is first shown (large ones
// on a worker). Sort changes and removals keep the view's state: they are layout changes and
// row removals; only a new scan resets.
class FileOutlineModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Column { nameColumn, sizeColumn, shareColumn, itemsColumn, modifiedColumn, columnTotal };
    enum Role {
        NodeRole = Qt::UserRole + 1,
        ShareRole,        // double, the node's part of its parent
        InCleanupRole,    // bool, the node or a folder above it is in the Clean Up list
        BadgeSymbolRole,  // QString, empty for none
        BadgeColorRole,   // QColor
        BadgeToolTipRole, // QString
        CellToolTipRole,  // QString, the name cell's own tooltip
    };

    explicit FileOutlineModel(AppModel* model, QObject* parent = nullptr);
    ~FileOutlineModel() override;

    // Folders with at least this many children are sorted on a worker.
    static void setBackgroundSortThreshold(int64_t children);
    static int64_t backgroundSortThreshold();

    const FileTree* shownTree() const { return tree_ ? &*tree_ : nullptr; }
    int64_t shownScanID() const { return scanID_; }
    int64_t shownRevision() const { return revision_; }

    NodeId nodeOf(const QModelIndex& index) const { return static_cast<NodeId>(index.internalId()); }
    // The index of the node's row, invalid while its folder's rows are not there.
    QModelIndex indexForNode(NodeId node, int column = 0) const;
    bool isFolderLoaded(NodeId folder) const { return folders_.contains(folder); }
    bool isFolderPending(NodeId folder) const { return pending_.contains(folder); }
    // Puts the folder's rows in place now, or on a worker for a large folder.
    void loadFolder(NodeId folder);
    // The loaded children of a folder in display order (empty when not loaded).
    std::vector<NodeId> displayedChildren(NodeId folder) const;

    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder; }
    // Whether a sort, a load or a removal is waiting for a worker.
    bool isSorting() const { return !pending_.empty() || sortInFlight_; }

    // The text of a share, "42.3 %".
    static QString shareText(double share);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  signals:
    // A folder's rows were inserted.
    void folderLoaded(NodeId folder);
    // Rows were put in a new order (sort change or removal); the view keeps its state.
    void reordered(bool bySort);
    // A new scan (or no scan) replaced every row.
    void reloaded();

  private:
    struct Folder {
        std::vector<NodeId> order;
        std::shared_ptr<const OutlineNameKeys> keys;
    };
    struct SortJob {
        NodeId folder;
        std::shared_ptr<const OutlineNameKeys> keys;
    };
    struct SortDone {
        NodeId folder;
        std::vector<NodeId> order;
        std::shared_ptr<const OutlineNameKeys> keys;
    };

    void sync();
    void loadScan();
    void loadRevision();
    void refreshNameColumn();
    // Whether work started at `generation` still fits the tree and order shown.
    bool isCurrent(uint64_t generation) const;
    void finishPending(SortDone done);
    void insertFolder(SortDone done);
    void resortLoaded(bool bySort);
    void applyOrders(std::vector<SortDone> done, bool bySort);
    void startPending(NodeId folder);
    void setRows(const std::vector<NodeId>& order);
    // Safe on any thread: it reads only what it is given.
    static std::vector<SortDone> runJobs(const FileTree& tree, const std::vector<SortJob>& jobs, int column,
                                         bool ascending);
    // Tells the views that columns 0 to `lastColumn` of every shown row may read differently.
    void emitShownRowsChanged(int lastColumn);

    AppModel* model_;
    std::optional<FileTree> tree_;
    int64_t scanID_ = -1;
    int64_t revision_ = -1;
    uint64_t generation_ = 0; // counts every change that makes running work stale
    int sortColumn_ = sizeColumn;
    bool ascending_ = false;
    bool sortInFlight_ = false;
    std::unordered_map<NodeId, Folder> folders_;
    std::unordered_set<NodeId> pending_;
    std::vector<int32_t> rowOf_; // the row of each node in its loaded folder, -1 elsewhere
};

} // namespace quill
