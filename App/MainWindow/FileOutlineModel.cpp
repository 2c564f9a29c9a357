/*
 * Turns a scanned file tree into the rows of a sortable outline that is filled folder by folder.
 * sync() compares the app model with the tree held here and either resets for a new scan or takes
 * removed rows out for a new revision. A folder's rows come through fetchMore(), loadFolder() and
 * insertFolder(), sorted at once or on the thread pool. folders_ maps a folder to its children in
 * display order and rowOf_ maps a node back to its row, so the two must change together.
 * generation_ rises with each new tree or sort order, which makes results of work started earlier
 * count as stale.
 */
#include "App/MainWindow/FileOutlineModel.h"

#include "App/Model/Background.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "Platform/Processors.h"
#include "Platform/ThreadPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unicode/ucol.h>

namespace quill {

namespace {

// One value for the whole process, not one per model. loadFolder() compares it with the child
// count of a single folder, while resortLoaded() compares it with the sum over the loaded folders,
// so many small folders together can also send a sort to a worker.
std::atomic<int64_t> sortThreshold{20'000};

// Keys of many names are made by several workers, each with a collator of its own.
constexpr size_t parallelKeysFrom = 20'000;

// The name order of the file manager: the user's locale, case ignored, digits by their value.
// The C locale has no collation of its own, so a system without a locale sorts as English does.
std::string collationLocale() {
    const QLocale locale;
    if (locale.language() == QLocale::C) return "en_US";
    return locale.name().toStdString();
}

// Owns one ICU collator and closes it when destroyed, which is why copying is forbidden: two
// owners would close the same handle twice. If no collator can be opened the object still works,
// and append() then gives each name an empty key.
struct Collator {
    UCollator* collator = nullptr;
    explicit Collator(const std::string& locale) {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(locale.c_str(), &status);
        if (U_FAILURE(status)) {
            // ICU functions return at once when they are handed a status that already holds a
            // failure, so it must be cleared before the second try.
            status = U_ZERO_ERROR;
            collator = ucol_open("", &status);
        }
        if (!collator) return;
        // Secondary strength still tells base letters and accents apart but ignores case. With the
        // numeric attribute below, "file2" comes before "file10", because the digits are compared
        // as 2 and 10.
        ucol_setStrength(collator, UCOL_SECONDARY);
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
    ~Collator() {
        if (collator) ucol_close(collator);
    }
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // Appends the key of a name and its terminating zero.
    void append(const std::string& name, std::vector<char>& out) const {
        const QString text = QString::fromStdString(name);
        const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
        const int32_t length = static_cast<int32_t>(text.size());
        const size_t start = out.size();
        // Sixty-four bytes are tried first, so a short key takes one call. ICU returns the full
        // length needed even when the buffer was too small: for a key of 80 bytes the first call
        // returns 80, the buffer grows to that and the second call writes the whole key.
        out.resize(start + 64);
        int32_t needed = collator ? ucol_getSortKey(collator, chars, length,
                                                    reinterpret_cast<uint8_t*>(out.data() + start), 64)
                                  : 1;
        if (needed > 64) {
            out.resize(start + static_cast<size_t>(needed));
            needed = ucol_getSortKey(collator, chars, length, reinterpret_cast<uint8_t*>(out.data() + start),
                                     needed);
        }
        // A failed call leaves a key of just the zero byte. Each name must add exactly one
        // terminated key, or the offsets would no longer match the children.
        if (needed <= 0) {
            needed = 1;
            out[start] = 0;
        }
        out.resize(start + static_cast<size_t>(needed)); // the key's own zero included
    }
};

// Builds the keys in three steps: workers write the keys of their own range of children into
// separate chunks, the chunks are joined in order, and then the common start and the heads are
// worked out over the joined buffer. Key i belongs to children[i], whatever the number of workers.
std::shared_ptr<const OutlineNameKeys> makeNameKeys(const FileTree& tree,
                                                    const FileTree::Children& children) {
    const size_t count = static_cast<size_t>(children.size());
    size_t workers = 1;
    if (count >= parallelKeysFrom) workers = std::clamp<size_t>(activeProcessorCount(), 1, 16);
    // Rounded up, so that the chunks cover every child: 20,000 children on 16 workers give 1,250
    // each, and 20,001 give 1,251 with a shorter last chunk. The lower bound of 1 is for an empty
    // folder, where the single worker finds nothing to do.
    const size_t chunkSize = std::max<size_t>(1, (count + workers - 1) / workers);
    const std::string locale = collationLocale();
    struct Chunk {
        std::vector<char> bytes;
        std::vector<size_t> offsets;
    };
    std::vector<Chunk> chunks(workers);
    auto fill = [&](size_t index) {
        Collator collator(locale);
        Chunk& chunk = chunks[index];
        const size_t begin = index * chunkSize;
        const size_t end = std::min(count, begin + chunkSize);
        if (end <= begin) return;
        chunk.offsets.reserve(end - begin);
        // Twenty-four bytes a name is only an estimate to save reallocations; longer keys make the
        // buffer grow.
        chunk.bytes.reserve((end - begin) * 24);
        for (size_t i = begin; i < end; ++i) {
            chunk.offsets.push_back(chunk.bytes.size());
            collator.append(tree.name(children[static_cast<NodeId>(i)]), chunk.bytes);
        }
    };
    // Each call writes to its own element of chunks, so no lock is needed. The chunks are read
    // straight afterwards, so this call has to return only when every fill is done.
    parallelFor(static_cast<int64_t>(workers), static_cast<int>(workers),
                [&](int64_t index) { fill(static_cast<size_t>(index)); });
    auto keys = std::make_shared<OutlineNameKeys>();
    size_t total = 0;
    for (const Chunk& chunk : chunks)
        total += chunk.bytes.size();
    keys->bytes.reserve(total + 8);
    keys->offsets.reserve(count);
    for (const Chunk& chunk : chunks) {
        // Offsets inside a chunk count from that chunk's start and are moved by the bytes already
        // joined: if the first chunk holds 100 bytes, offset 12 of the second becomes 112.
        const size_t base = keys->bytes.size();
        for (size_t offset : chunk.offsets)
            keys->offsets.push_back(base + offset);
        keys->bytes.insert(keys->bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    // The bytes every key shares with the first (keys end in a zero, so no key runs past it).
    size_t shared = count > 0 ? std::strlen(keys->bytes.data()) : 0;
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const char* first = keys->bytes.data();
        const char* key = keys->bytes.data() + keys->offsets[i];
        size_t same = 0;
        while (same < shared && first[same] == key[same])
            ++same;
        shared = same;
    }
    keys->shared = shared;
    keys->heads.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const char* key = keys->bytes.data() + keys->offsets[i] + shared;
        bool ended = false;
        // The first byte goes into the highest bits, so comparing two words as unsigned numbers
        // gives the same result as comparing their bytes in turn. After the key's zero the rest is
        // filled with zeros without reading on: the bytes 2A 05 00 become 0x2A05000000000000. The
        // cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the word.
        for (uint64_t& word : keys->heads[i]) {
            word = 0;
            for (int byte = 0; byte < 8; ++byte) {
                const uint8_t value = ended ? 0 : static_cast<uint8_t>(*key++);
                if (value == 0) ended = true;
                word = (word << 8) | value;
            }
        }
    }
    return keys;
}

// Tells whether an expander makes sense before the folder is loaded. It asks the tree and not
// folders_, so hasChildren(), canFetchMore() and flags() can use it for folders that have no rows
// yet.
bool isFolderWithChildren(const FileTree& tree, NodeId node) {
    return tree.kind(node) == NodeKind::directory && !tree.children(node).empty();
}

} // namespace

// a and b are positions in the folder's tree order, not rows. Differing heads settle the matter;
// equal heads may belong to keys that go on differently, so the text after the shared part is
// compared up to its zero. strcmp compares bytes as unsigned, which agrees with the order of the
// heads.
int OutlineNameKeys::compare(size_t a, size_t b) const {
    if (heads[a] != heads[b]) return heads[a] < heads[b] ? -1 : 1;
    return std::strcmp(bytes.data() + offsets[a] + shared, bytes.data() + offsets[b] + shared);
}

// Sorts positions in the tree's child list and turns them into node ids at the end, because both
// the name keys and the tie-break go by position. A caller that passes in existing keys saves
// making them again, and keys made here are handed back through the same parameter. Columns other
// than the name leave them untouched.
std::vector<NodeId> sortedOutlineChildren(const FileTree& tree, NodeId folder, int column, bool ascending,
                                          std::shared_ptr<const OutlineNameKeys>& keys) {
    const FileTree::Children children = tree.children(folder);
    const size_t count = static_cast<size_t>(children.size());
    std::vector<uint32_t> positions(count);
    for (size_t i = 0; i < count; ++i)
        positions[i] = static_cast<uint32_t>(i);

    if (column == FileOutlineModel::nameColumn) {
        if (!keys) keys = makeNameKeys(tree, children);
        const OutlineNameKeys& k = *keys;
        // The heads travel with the positions, so most comparisons touch only this array.
        struct Item {
            std::array<uint64_t, 2> head;
            uint32_t position;
        };
        std::vector<Item> items(count);
        for (size_t i = 0; i < count; ++i)
            items[i] = {k.heads[i], static_cast<uint32_t>(i)};
        std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            // std::sort does not keep equal elements in place, so the position is the last
            // criterion. Without it, names that differ only in case could change places from one
            // sort to the next.
            if (a.head != b.head) return a.head < b.head;
            const int order = k.compare(a.position, b.position);
            return order != 0 ? order < 0 : a.position < b.position;
        });
        for (size_t i = 0; i < count; ++i)
            positions[i] = items[i].position;
    } else {
        // One number per child, read once; the position breaks ties, so the order is stable.
        std::vector<std::pair<int64_t, uint32_t>> pairs(count);
        for (size_t i = 0; i < count; ++i) {
            const NodeId child = children[static_cast<NodeId>(i)];
            int64_t key = 0;
            switch (column) {
            case FileOutlineModel::itemsColumn:
                key = tree.fileCount(child);
                break;
            case FileOutlineModel::modifiedColumn:
                key = tree.modificationTime(child);
                break;
            // Size and share land here together: inside one folder every share is divided by the
            // same parent size, so ordering by size orders both. The cap keeps a value above
            // INT64_MAX from turning negative and sorting first.
            default: {
                const uint64_t size = tree.allocatedSize(child);
                key = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
            }
            }
            pairs[i] = {key, static_cast<uint32_t>(i)};
        }
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < count; ++i)
            positions[i] = pairs[i].second;
    }

    std::vector<NodeId> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = children[positions[i]];
    // Reverses ties as well. Children A, B, C with sizes 5, 9, 5 come out ascending as A, C, B and
    // descending as B, C, A. sort() depends on this when it flips a loaded list instead of sorting
    // it again.
    if (!ascending) std::reverse(order.begin(), order.end());
    return order;
}

// The first three signals may all report one change; sync() does nothing once the scan id and
// revision agree, so the repeats cost little. The other three affect how names are drawn but not
// which rows exist. The closing sync() takes in a tree that was there before the connections were
// made.
FileOutlineModel::FileOutlineModel(AppModel* model, QObject* parent)
    : QAbstractItemModel(parent), model_(model) {
    connect(model_, &AppModel::treeChanged, this, &FileOutlineModel::sync);
    connect(model_, &AppModel::scanIDChanged, this, &FileOutlineModel::sync);
    connect(model_, &AppModel::treeRevisionChanged, this, &FileOutlineModel::sync);
    connect(model_, &AppModel::knowledgeChanged, this, &FileOutlineModel::refreshNameColumn);
    connect(model_, &AppModel::basketChanged, this, &FileOutlineModel::refreshNameColumn);
    connect(model_, &AppModel::showsCacheRecommendationsChanged, this, &FileOutlineModel::refreshNameColumn);
    sync();
}

FileOutlineModel::~FileOutlineModel() = default;

void FileOutlineModel::setBackgroundSortThreshold(int64_t children) {
    sortThreshold = children;
}
int64_t FileOutlineModel::backgroundSortThreshold() {
    return sortThreshold;
}

QString FileOutlineModel::shareText(double share) {
    return QLocale().toString(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

// ---- following the model ------------------------------------------------------------------

void FileOutlineModel::sync() {
    const FileTree* tree = model_->tree();
    if (!tree) {
        // Resets only if a tree is still shown or the scan id has moved, so repeated signals
        // without a tree do not reset the views again and again.
        if (tree_ || scanID_ != model_->scanID()) loadScan();
        return;
    }
    if (!tree_ || model_->scanID() != scanID_)
        loadScan();
    else if (model_->treeRevision() != revision_)
        loadRevision();
}

void FileOutlineModel::loadScan() {
    // Raised first, so that work begun for the previous tree can no longer deliver rows whose node
    // ids belong to that tree.
    ++generation_;
    beginResetModel();
    const FileTree* tree = model_->tree();
    tree_ = tree ? std::optional<FileTree>(*tree) : std::nullopt;
    scanID_ = model_->scanID();
    revision_ = model_->treeRevision();
    folders_.clear();
    pending_.clear();
    // The callback that would have cleared this flag is dropped as stale, so it has to be cleared
    // here or isSorting() would stay true.
    sortInFlight_ = false;
    // One slot for each node, so later lookups by node id need no resizing. Node 0 is the top row
    // and belongs to no folder's list, so its row is set by hand.
    rowOf_.assign(tree_ ? static_cast<size_t>(tree_->nodeCount()) : 0, -1);
    if (tree_) rowOf_[0] = 0;
    endResetModel();
    emit reloaded();
}

// Takes over a newer revision of the scan already shown. rowOf_ keeps its size and folders_ its
// node ids, so both trees must number their nodes alike; sync() comes here only when the scan id
// is unchanged.
void FileOutlineModel::loadRevision() {
    ++generation_;
    tree_ = *model_->tree();
    revision_ = model_->treeRevision();
    const FileTree& tree = *tree_;

    // Parents first, so a folder whose row went away is dropped before its own rows are visited.
    std::vector<std::pair<size_t, NodeId>> byDepth;
    byDepth.reserve(folders_.size());
    for (const auto& [folder, _] : folders_)
        byDepth.emplace_back(tree.ancestors(folder).size(), folder);
    std::sort(byDepth.begin(), byDepth.end());
    std::unordered_set<NodeId> gone;
    for (const auto& [depth, folder] : byDepth) {
        auto entry = folders_.find(folder);
        std::vector<NodeId>& order = entry->second.order;
        // A folder goes when its parent's pass removed it or when it has no row. Its children are
        // then marked gone too, so folders nested deeper fall in the same pass. No row signals are
        // sent for them, since removing the ancestor's row already took the whole branch out of
        // the views.
        const bool dropped = folder != 0 && (gone.contains(folder) || rowOf_[folder] < 0);
        if (dropped) {
            for (NodeId child : order) {
                gone.insert(child);
                rowOf_[child] = -1;
            }
            folders_.erase(entry);
            pending_.erase(folder);
            continue;
        }
        // Rows are only taken out here, never added, so an equal count is read as an unchanged
        // list and its name keys stay usable.
        if (static_cast<size_t>(tree.children(folder).size()) == order.size()) continue;
        entry->second.keys.reset(); // they follow the old child list
        const QModelIndex parentIndex = indexForNode(folder);
        // Runs of removed rows, last first, so the earlier rows keep their numbers.
        for (int64_t last = static_cast<int64_t>(order.size()) - 1; last >= 0;) {
            if (!tree.flags(order[last]).contains(NodeFlags::removed)) {
                --last;
                continue;
            }
            int64_t first = last;
            while (first > 0 && tree.flags(order[first - 1]).contains(NodeFlags::removed))
                --first;
            beginRemoveRows(parentIndex, static_cast<int>(first), static_cast<int>(last));
            for (int64_t row = first; row <= last; ++row) {
                gone.insert(order[row]);
                rowOf_[order[row]] = -1;
            }
            order.erase(order.begin() + first, order.begin() + last + 1);
            // Rows after the gap are renumbered before endRemoveRows(), because views may ask for
            // indexes while they handle that signal and would otherwise get the old rows.
            for (size_t row = static_cast<size_t>(first); row < order.size(); ++row)
                rowOf_[order[row]] = static_cast<int32_t>(row);
            endRemoveRows();
            last = first - 1;
        }
    }
    // Sizes changed up the whole chain, so every shown number and order may have.
    emitShownRowsChanged(columnTotal - 1);
    // The raised generation has made the results of these folders stale, so their work is started
    // again; otherwise they would stay pending without ever getting rows. The loop runs over a
    // copy, so changes to pending_ cannot disturb it.
    for (NodeId folder : std::vector<NodeId>(pending_.begin(), pending_.end()))
        startPending(folder);
    resortLoaded(false);
}

void FileOutlineModel::refreshNameColumn() {
    emitShownRowsChanged(nameColumn);
}

void FileOutlineModel::emitShownRowsChanged(int lastColumn) {
    for (const auto& [folder, state] : folders_) {
        // An empty folder has no last row to name in the signal. The top row is in no folder's
        // list, so it is announced separately after the loop.
        if (state.order.empty()) continue;
        const QModelIndex parentIndex = indexForNode(folder);
        emit dataChanged(index(0, 0, parentIndex),
                         index(static_cast<int>(state.order.size()) - 1, lastColumn, parentIndex));
    }
    if (tree_) emit dataChanged(index(0, 0), index(0, lastColumn));
}

// ---- loading and sorting --------------------------------------------------------------------

std::vector<FileOutlineModel::SortDone> FileOutlineModel::runJobs(const FileTree& tree,
                                                                  const std::vector<SortJob>& jobs,
                                                                  int column, bool ascending) {
    std::vector<SortDone> done;
    done.reserve(jobs.size());
    for (const SortJob& job : jobs) {
        // The job's keys are shared, not made again. If there are none and the column is the name,
        // the sort makes them, and they travel back in the result so that applyOrders() or
        // insertFolder() can keep them for the next sort.
        std::shared_ptr<const OutlineNameKeys> keys = job.keys;
        std::vector<NodeId> order = sortedOutlineChildren(tree, job.folder, column, ascending, keys);
        done.push_back({job.folder, std::move(order), std::move(keys)});
    }
    return done;
}

void FileOutlineModel::loadFolder(NodeId folder) {
    // The range check has to come before rowOf_ is indexed. The checks below make repeated
    // requests harmless: a folder already loaded or waiting is left alone.
    if (!tree_ || folder < 0 || folder >= tree_->nodeCount()) return;
    if (folders_.contains(folder) || pending_.contains(folder)) return;
    if (tree_->kind(folder) != NodeKind::directory) return;
    if (folder != 0 && rowOf_[folder] < 0) return; // its own row is not shown
    if (tree_->children(folder).size() < sortThreshold) {
        std::vector<SortDone> done = runJobs(*tree_, {{folder, {}}}, sortColumn_, ascending_);
        insertFolder(std::move(done.front()));
        return;
    }
    // Marked before the work starts, because the result is accepted only while the folder is still
    // in pending_.
    pending_.insert(folder);
    startPending(folder);
}

void FileOutlineModel::startPending(NodeId folder) {
    runThen(
        *QThreadPool::globalInstance(), this,
        [tree = *tree_, folder, column = sortColumn_, ascending = ascending_] {
            std::shared_ptr<const OutlineNameKeys> keys;
            std::vector<NodeId> order = sortedOutlineChildren(tree, folder, column, ascending, keys);
            return SortDone{folder, std::move(order), std::move(keys)};
        },
        // A newer tree or order restarted this folder's work.
        [this, generation = generation_, folder] {
            return isCurrent(generation) && pending_.contains(folder);
        },
        [this](SortDone done) { finishPending(std::move(done)); });
}

bool FileOutlineModel::isCurrent(uint64_t generation) const {
    Q_ASSERT(generation <= generation_); // no work starts for a generation still to come
    return generation == generation_;
}

void FileOutlineModel::finishPending(SortDone done) {
    // Taken out before the rows go in, so whoever receives folderLoaded() finds the folder loaded
    // and no longer pending.
    pending_.erase(done.folder);
    insertFolder(std::move(done));
}

void FileOutlineModel::insertFolder(SortDone done) {
    const QModelIndex parentIndex = indexForNode(done.folder);
    // The folder's own row can vanish while its children are being sorted. It then has no place to
    // insert under, and the result is dropped without a signal.
    if (done.folder != 0 && !parentIndex.isValid()) return;
    // beginInsertRows() cannot describe an empty range, so no rows are announced. The entry is
    // still stored, which stops canFetchMore() from offering the folder again.
    if (done.order.empty()) {
        folders_[done.folder] = {{}, std::move(done.keys)};
        emit folderLoaded(done.folder);
        return;
    }
    beginInsertRows(parentIndex, 0, static_cast<int>(done.order.size()) - 1);
    // Has to run before the next line, which moves the list away.
    setRows(done.order);
    folders_[done.folder] = {std::move(done.order), std::move(done.keys)};
    endInsertRows();
    emit folderLoaded(done.folder);
}

// Writes the rows of the listed nodes and clears nothing. Nodes that left a folder must be set to
// -1 by the caller, as loadRevision() does.
void FileOutlineModel::setRows(const std::vector<NodeId>& order) {
    for (size_t row = 0; row < order.size(); ++row)
        rowOf_[order[row]] = static_cast<int32_t>(row);
}

void FileOutlineModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnTotal) return;
    const bool ascending = order == Qt::AscendingOrder;
    if (column == sortColumn_ && ascending == ascending_) return;
    // The share column orders like the size column, so switching between them only flips.
    const auto family = [](int c) { return c == shareColumn ? sizeColumn : c; };
    // Worked out before the members change. While a sort is running, the loaded lists may still be
    // in an older order, so flipping them would give a wrong result and a full sort is needed.
    const bool sameKey = family(column) == family(sortColumn_) && !sortInFlight_;
    const bool reverses = ascending != ascending_;
    sortColumn_ = column;
    ascending_ = ascending;
    ++generation_;
    for (NodeId folder : std::vector<NodeId>(pending_.begin(), pending_.end()))
        startPending(folder);
    if (sameKey) {
        // A reversed stable sort is the whole list reversed, and the same direction under the
        // same key is the same order, so nothing needs sorting again.
        std::vector<SortDone> done;
        // Going from size descending to share descending yields no lists at all, and applyOrders()
        // then just sends its signals. Going from size descending to size ascending flips each
        // list of two or more and keeps its keys.
        for (const auto& [folder, state] : folders_)
            if (reverses && state.order.size() > 1)
                done.push_back(
                    {folder, std::vector<NodeId>(state.order.rbegin(), state.order.rend()), state.keys});
        applyOrders(std::move(done), true);
        return;
    }
    resortLoaded(true);
}

void FileOutlineModel::resortLoaded(bool bySort) {
    std::vector<SortJob> jobs;
    int64_t total = 0;
    for (const auto& [folder, state] : folders_) {
        if (state.order.size() < 2) continue;
        jobs.push_back({folder, state.keys});
        total += static_cast<int64_t>(state.order.size());
    }
    // Also the way out when no tree is shown, since folders_ is empty then; *tree_ is not reached
    // below. reordered() is still sent, so listeners hear of the new sort column.
    if (jobs.empty()) {
        sortInFlight_ = false;
        emit reordered(bySort);
        return;
    }
    if (total < sortThreshold) {
        sortInFlight_ = false;
        applyOrders(runJobs(*tree_, jobs, sortColumn_, ascending_), bySort);
        return;
    }
    // Stays set until the result is applied. If the generation rises first, that result is
    // dropped, and the flag is settled by the change itself: loadScan() clears it, while
    // loadRevision() and sort() go through resortLoaded() again.
    sortInFlight_ = true;
    runThen(
        *QThreadPool::globalInstance(), this,
        [tree = *tree_, jobs, column = sortColumn_, ascending = ascending_] {
            return runJobs(tree, jobs, column, ascending);
        },
        [this, generation = generation_] { return isCurrent(generation); },
        [this, bySort](std::vector<SortDone> done) {
            sortInFlight_ = false;
            applyOrders(std::move(done), bySort);
        });
}

void FileOutlineModel::applyOrders(std::vector<SortDone> done, bool bySort) {
    // Only folders still shown with the same children take their new order.
    std::erase_if(done, [&](const SortDone& d) {
        auto it = folders_.find(d.folder);
        return it == folders_.end() || it->second.order.size() != d.order.size();
    });
    // Sent before the persistent indexes are collected, because views may create more of them in
    // response to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<NodeId, int>> nodes;
    nodes.reserve(before.size());
    // Rows are about to change but node ids are not, so each index is remembered by node and
    // column. If node 12 moves from row 0 to row 4, its old index is paired with a new one at row
    // 4, and selection and expansion follow the node.
    for (const QModelIndex& index : before)
        nodes.emplace_back(nodeOf(index), index.column());
    for (SortDone& d : done) {
        setRows(d.order);
        Folder& folder = folders_[d.folder];
        folder.order = std::move(d.order);
        // Keys are replaced only by keys, so those made for a name sort survive sorting by another
        // column and are there when the name column returns.
        if (d.keys) folder.keys = std::move(d.keys);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : nodes)
        after.push_back(indexForNode(node, column));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit reordered(bySort);
}

std::vector<NodeId> FileOutlineModel::displayedChildren(NodeId folder) const {
    auto it = folders_.find(folder);
    return it == folders_.end() ? std::vector<NodeId>{} : it->second.order;
}

// ---- the item model -------------------------------------------------------------------------

QModelIndex FileOutlineModel::indexForNode(NodeId node, int column) const {
    if (!tree_ || node < 0 || node >= tree_->nodeCount() || column < 0 || column >= columnTotal) return {};
    if (node == 0) return createIndex(0, column, quintptr(0));
    const int32_t row = rowOf_[node];
    if (row < 0) return {};
    return createIndex(row, column, quintptr(node));
}

QModelIndex FileOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (!tree_ || row < 0 || column < 0 || column >= columnTotal) return {};
    // The top level has exactly one row, the tree's root. Below it, only column 0 carries
    // children, as rowCount() and hasChildren() also answer; the three must agree or views would
    // look for rows that index() refuses.
    if (!parent.isValid()) return row == 0 ? createIndex(0, column, quintptr(0)) : QModelIndex();
    if (parent.column() != 0) return {};
    auto it = folders_.find(nodeOf(parent));
    if (it == folders_.end() || static_cast<size_t>(row) >= it->second.order.size()) return {};
    return createIndex(row, column, quintptr(it->second.order[row]));
}

QModelIndex FileOutlineModel::parent(const QModelIndex& child) const {
    if (!tree_ || !child.isValid()) return {};
    const NodeId node = nodeOf(child);
    if (node == 0) return {};
    const std::optional<NodeId> parent = tree_->parent(node);
    if (!parent) return {};
    return indexForNode(*parent);
}

// A folder that is not loaded has 0 rows here although hasChildren() may say true. That
// combination makes a view draw the expander and then ask canFetchMore().
int FileOutlineModel::rowCount(const QModelIndex& parent) const {
    if (!tree_) return 0;
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    auto it = folders_.find(nodeOf(parent));
    return it == folders_.end() ? 0 : static_cast<int>(it->second.order.size());
}

int FileOutlineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() && parent.column() != 0 ? 0 : columnTotal;
}

bool FileOutlineModel::hasChildren(const QModelIndex& parent) const {
    if (!tree_) return false;
    if (!parent.isValid()) return true;
    if (parent.column() != 0) return false;
    const NodeId node = nodeOf(parent);
    // For a loaded folder the rows actually in place decide, so the answer agrees with rowCount().
    // The tree is asked only while there is no list.
    if (auto it = folders_.find(node); it != folders_.end()) return !it->second.order.empty();
    return isFolderWithChildren(*tree_, node);
}

bool FileOutlineModel::canFetchMore(const QModelIndex& parent) const {
    if (!tree_ || !parent.isValid() || parent.column() != 0) return false;
    const NodeId node = nodeOf(parent);
    return !folders_.contains(node) && !pending_.contains(node) && isFolderWithChildren(*tree_, node);
}

void FileOutlineModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Rows are inserted from the event loop, never inside the caller's own signal handling
    // (a view or a checker may ask while it is still taking in a reset).
    const NodeId folder = nodeOf(parent);
    // Remembered because a new scan may arrive before the queued call runs, and the same node id
    // could then stand for a different folder. Two calls queued for one folder do no harm, as
    // loadFolder() ignores the second.
    const int64_t scanID = scanID_;
    QMetaObject::invokeMethod(
        this,
        [this, folder, scanID] {
            if (scanID == scanID_) loadFolder(folder);
        },
        Qt::QueuedConnection);
}

Qt::ItemFlags FileOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !tree_) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isFolderWithChildren(*tree_, nodeOf(index))) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant FileOutlineModel::data(const QModelIndex& index, int role) const {
    if (!tree_ || !index.isValid()) return {};
    const FileTree& tree = *tree_;
    const NodeId node = nodeOf(index);
    if (node < 0 || node >= tree.nodeCount()) return {};
    const int column = index.column();

    if (role == NodeRole) return QVariant::fromValue<qint64>(node);
    if (role == Qt::TextAlignmentRole)
        return column == nameColumn ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);

    if (column == shareColumn && (role == ShareRole || role == Qt::DisplayRole)) {
        const std::optional<NodeId> parent = tree.parent(node);
        // The root has no parent and is measured against itself, which gives 100 % unless its size
        // is 0. A child of 30 bytes in a folder of 120 gives 0.25, shown as 25.0 with the percent
        // sign. A parent of size 0 gives 0 instead of a division by zero.
        const uint64_t parentSize = tree.allocatedSize(parent ? *parent : node);
        const double share =
            parentSize == 0 ? 0.0
                            : static_cast<double>(tree.allocatedSize(node)) / static_cast<double>(parentSize);
        return role == ShareRole ? QVariant(share) : QVariant(shareText(share));
    }

    if (role == Qt::DisplayRole) {
        switch (column) {
        case nameColumn:
            return nodeDisplayName(tree, node);
        case sizeColumn:
            return formatByteCount(tree.allocatedSize(node));
        case itemsColumn:
            return tree.kind(node) == NodeKind::directory
                       ? QLocale().toString(qlonglong(tree.fileCount(node)))
                       : QString();
        case modifiedColumn: {
            // A time of 0 means the scan could not read it, so it stays blank.
            const int64_t time = tree.modificationTime(node);
            if (time == 0) return QString();
            return QLocale().toString(QDateTime::fromSecsSinceEpoch(time).date(), QLocale::ShortFormat);
        }
        default:
            return {};
        }
    }
    // Icons, colours, fonts, tooltips and badges belong to the name cell, so other columns leave
    // before the basket and the findings are looked up.
    if (column != nameColumn) return {};

    const NodeFlags flags = tree.flags(node);
    // The basket follows the app model's current scan, so its node ids fit the rows only while
    // that scan is the one shown here.
    const bool inCleanup = model_->tree() && model_->scanID() == scanID_ && model_->basketItem(node);
    switch (role) {
    case Qt::DecorationRole:
        return nodeIcon(tree, node, 16);
    case InCleanupRole:
        return inCleanup;
    case Qt::ForegroundRole:
        // Unreadable comes first and wins over the muted colour, so a folder that could not be
        // read stays orange even when it is in the clean-up list.
        if (flags.contains(NodeFlags::unreadable)) return namedColor(NamedColor::orange);
        if (flags.contains(NodeFlags::mountPoint) || flags.contains(NodeFlags::excluded) || inCleanup)
            return foregroundColor(Foreground::secondary);
        return {};
    case Qt::FontRole: {
        if (!inCleanup) return {};
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    case CellToolTipRole:
    case Qt::ToolTipRole:
        if (flags.contains(NodeFlags::unreadable)) return model_->unreadableExplanation();
        if (flags.contains(NodeFlags::mountPoint))
            return tr("Another volume is mounted here; it is not included");
        return {};
    case BadgeSymbolRole:
    case BadgeColorRole:
    case BadgeToolTipRole: {
        QString symbol;
        QColor color;
        QString tip;
        // The shared pointer is held for the whole case so that the finding inside the report
        // stays valid while it is used. One badge is shown at most: the clean-up mark comes before
        // a recommendation, and a recommendation before a plain finding.
        const std::shared_ptr<const KnowledgeReport> report = model_->knowledge();
        const Finding* finding = report ? report->finding(node) : nullptr;
        if (inCleanup) {
            symbol = QStringLiteral("trash");
            color = namedColor(NamedColor::red);
            tip = tr("In Clean Up");
        } else if (finding && report->isRecommended(node, model_->showsCacheRecommendations())) {
            symbol = QStringLiteral("lightbulb.fill");
            color = namedColor(NamedColor::yellow);
            tip = tr("%1: could be cleaned up – see the inspector")
                      .arg(QString::fromStdString(finding->title()));
        } else if (finding) {
            symbol = QStringLiteral("info.circle");
            color = foregroundColor(Foreground::tertiary);
            tip = QString::fromStdString(finding->title()) + QStringLiteral(": ") +
                  QString::fromStdString(finding->summary());
        }
        if (role == BadgeSymbolRole) return symbol;
        if (role == BadgeColorRole) return color.isValid() ? QVariant(color) : QVariant();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
        return {};
    }
}

QVariant FileOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal) return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (section) {
        case nameColumn:
            return tr("Name");
        case sizeColumn:
            return tr("Size");
        case shareColumn:
            return tr("% of Parent");
        case itemsColumn:
            return tr("Files");
        default:
            return tr("Modified");
        }
    case Qt::TextAlignmentRole:
        return section == nameColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        // The first click on the name header sorts from A to Z, while the other columns begin with
        // the largest or newest.
        return section == nameColumn ? Qt::AscendingOrder : Qt::DescendingOrder;
    default:
        return {};
    }
}

} // namespace quill
