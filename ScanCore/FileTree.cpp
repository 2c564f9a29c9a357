/*
 * Answers questions about a scanned tree, books later removals in it, and converts scan statistics
 * to and from JSON. A node is an index into parallel arrays: the root is 0, the scanned children
 * of a node have consecutive numbers, and a parent has a lower number than its children. The
 * structure and the names stay as scanned, while sizes, counts and flags live in a second block
 * that is copied before a write if another tree shares it. Removal marks a node, subtracts it from
 * its ancestors and gives its parent an explicit list of the children that remain.
 */
#include "ScanCore/FileTree.h"

#include "Platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quill {

// An empty tree still has a root, so node 0 is a valid index into every array filled here, and the
// statistics count it as one folder.
FileTree::FileTree() {
    auto fixed = std::make_shared<Fixed>();
    fixed->nameOffset = {0};
    fixed->nameLength = {0};
    fixed->parentID = {noParent};
    fixed->firstChild = {0};
    fixed->childCount = {0};
    fixed->kinds = {NodeKind::directory};
    fixed->modificationTimes = {0};
    fixed->statistics.directories = 1;
    auto changed = std::make_shared<Changed>();
    changed->nodeFlags = {NodeFlags()};
    changed->allocated = {0};
    changed->logical = {0};
    changed->fileCounts = {0};
    fixed_ = std::move(fixed);
    changed_ = std::move(changed);
}

// The root's name is its whole path, which is kept apart from the other names.
std::string FileTree::name(NodeId node) const {
    if (node == 0) return repairUtf8(fixed_->rootPath);
    return repairUtf8(nameBytes(node));
}

// Climbs from the node to the root and writes the names in reverse order. The caller puts the root
// path in `out` first and chooses how a name is written.
template <typename Append>
void FileTree::buildPath(NodeId node, Append&& appendName, std::string& out) const {
    const auto& parents = fixed_->parentID;
    // Names from the node up to the root's child, then written top-most first behind `out`.
    std::vector<NodeId> chain;
    for (NodeId current = node; current != 0; current = parents[current])
        chain.push_back(current);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A root of "/" already ends in a slash and gives "/usr", while "/data" gets one and gives
        // "/data/usr".
        if (out.empty() || out.back() != '/') out.push_back('/');
        appendName(*it, out);
    }
}

// Text for display: names pass through repairUtf8, so one that is not valid UTF-8 can differ from
// the bytes on disk. bytePath() keeps the bytes and is what nodeForPath() matches.
std::string FileTree::path(NodeId node) const {
    std::string out = repairUtf8(fixed_->rootPath);
    if (node != 0)
        buildPath(
            node, [&](NodeId id, std::string& s) { s += repairUtf8(nameBytes(id)); }, out);
    return out;
}

std::string FileTree::bytePath(NodeId node) const {
    std::string out = fixed_->rootPath;
    if (node != 0)
        buildPath(
            node, [&](NodeId id, std::string& s) { s += nameBytes(id); }, out);
    return out;
}

// A parent that lost a child has its own list of those remaining. For any other node the children
// are a run of numbers: a first child of 5 and a count of 3 give 5, 6 and 7.
FileTree::Children FileTree::children(NodeId node) const {
    const auto& remaining = changed_->remainingChildren;
    if (!remaining.empty()) {
        auto it = remaining.find(node);
        if (it != remaining.end()) return Children(it->second);
    }
    NodeId first = fixed_->firstChild[node];
    return Children(first, first + fixed_->childCount[node]);
}

// Compares raw bytes, one child after the other. Removed children are not found, since children()
// leaves them out.
std::optional<NodeId> FileTree::childNamed(NodeId node, std::string_view name) const {
    for (NodeId child : children(node))
        if (nameBytes(child) == name) return child;
    return std::nullopt;
}

std::optional<NodeId> FileTree::nodeForPath(std::string_view path) const {
    const std::string& root = fixed_->rootPath;
    if (path == root) return 0;
    // The slash at the end keeps the root "/data" from matching "/database". The root "/" already
    // has it and would otherwise become "//".
    std::string prefix = root == "/" ? std::string("/") : root + "/";
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = path.substr(prefix.size());
    NodeId current = 0;
    size_t i = 0;
    while (i < rest.size()) {
        size_t end = rest.find('/', i);
        if (end == std::string_view::npos) end = rest.size();
        // Empty parts are skipped, so "a//b/" finds the same node as "a/b". The parts "." and ".."
        // get no special meaning and are looked up as names.
        if (end > i) {
            auto child = childNamed(current, rest.substr(i, end - i));
            if (!child) return std::nullopt;
            current = *child;
        }
        i = end + 1;
    }
    return current;
}

// markRemoved() flags only the top node of what was removed, so a node inside it is recognized by
// a flag on one of its ancestors.
bool FileTree::isRemoved(NodeId node) const {
    const auto& flags = changed_->nodeFlags;
    const auto& parents = fixed_->parentID;
    for (NodeId current = node;; current = parents[current]) {
        if (flags[current].contains(NodeFlags::removed)) return true;
        if (current == 0) return false;
    }
}

// A node counts as its own descendant.
bool FileTree::isDescendant(NodeId node, NodeId ancestor) const {
    const auto& parents = fixed_->parentID;
    for (NodeId current = node;; current = parents[current]) {
        if (current == ancestor) return true;
        // Parents have lower numbers, so the climb can end once it is below the ancestor. With
        // ancestor 40 and the chain 90, 35, 0 it stops at 35.
        if (current < ancestor || current == 0) return false;
    }
}

// The chain runs from the root to the node and includes both.
std::vector<NodeId> FileTree::ancestors(NodeId node) const {
    std::vector<NodeId> chain;
    for (NodeId current = node;; current = fixed_->parentID[current]) {
        chain.push_back(current);
        if (current == 0) break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::vector<NodeId> FileTree::sortedChildren(NodeId node) const {
    auto kids = children(node);
    std::vector<NodeId> sorted(kids.begin(), kids.end());
    const auto& allocated = changed_->allocated;
    // Largest allocation first. The stable sort keeps children of equal size in their tree order,
    // so the result does not vary between calls.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](NodeId a, NodeId b) { return allocated[a] > allocated[b]; });
    return sorted;
}

void FileTree::markRemoved(NodeId node) {
    markRemoved(std::vector<NodeId>{node});
}

void FileTree::markRemoved(const std::vector<NodeId>& nodes) {
    std::vector<NodeId> parents; // of the nodes that left, each once, to rebuild their children once
    for (NodeId node : nodes) {
        // The root cannot be removed, since it has no parent to subtract from. A node listed twice
        // is flagged the first time and skipped the second.
        if (node <= 0 || node >= nodeCount() || changed_->nodeFlags[node].contains(NodeFlags::removed))
            continue;
        // Another tree that shares this block keeps its numbers. After the copy this tree is the
        // only holder, so later nodes do not copy again.
        if (changed_.use_count() > 1) changed_ = std::make_shared<Changed>(*changed_);
        Changed& c = *changed_;
        uint64_t a = c.allocated[node];
        uint64_t l = c.logical[node];
        // A folder takes along the files counted below it, anything else counts as one.
        uint64_t count = fixed_->kinds[node] == NodeKind::directory ? c.fileCounts[node] : 1;
        NodeId parentId = fixed_->parentID[node];
        // Starts at the parent, so the removed node keeps its own sizes. Removing a folder of 300
        // bytes and 4 files turns a parent of 1000 bytes and 10 files into 700 and 6.
        for (NodeId current = parentId;; current = fixed_->parentID[current]) {
            // The values are unsigned, so each subtraction is capped at what is left; otherwise it
            // would wrap round to a huge number.
            c.allocated[current] -= std::min(a, c.allocated[current]);
            c.logical[current] -= std::min(l, c.logical[current]);
            c.fileCounts[current] -= static_cast<uint32_t>(std::min<uint64_t>(count, c.fileCounts[current]));
            if (current == 0) break;
        }
        c.nodeFlags[node].insert(NodeFlags::removed);
        parents.push_back(parentId);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (NodeId parentId : parents) {
        auto siblings = children(parentId);
        // A new list is built instead of editing the old one, because a copied block shares its
        // lists with the tree it was copied from.
        auto remaining = std::make_shared<std::vector<NodeId>>();
        remaining->reserve(siblings.size());
        for (NodeId sibling : siblings)
            if (!changed_->nodeFlags[sibling].contains(NodeFlags::removed)) remaining->push_back(sibling);
        changed_->remainingChildren[parentId] = std::move(remaining);
    }
}

// Lowers only the allocated size, of the node and of each ancestor; logical sizes and file counts
// stay. Unlike markRemoved(), it accepts the root.
void FileTree::markPartlyRemoved(NodeId node, uint64_t freedBytes) {
    if (node < 0 || node >= nodeCount() || freedBytes == 0 || isRemoved(node)) return;
    if (changed_.use_count() > 1) changed_ = std::make_shared<Changed>(*changed_);
    std::vector<uint64_t>& allocated = changed_->allocated;
    // Capped once by the node's own size, before the climb: 80 freed bytes on a node of 50 take 50
    // from it and at most 50 from each ancestor.
    const uint64_t freed = std::min(freedBytes, allocated[node]);
    for (NodeId current = node;; current = fixed_->parentID[current]) {
        allocated[current] -= std::min(freed, allocated[current]);
        if (current == 0) break;
    }
}

uint64_t FileTree::memoryEstimate() const {
    // The names count with their capacity, since reserved bytes occupy memory too.
    return static_cast<uint64_t>(nodeCount()) * 48 + fixed_->nameBytes.capacity();
}

std::string ScanStatistics::toJson() const {
    char duration[64];
    // Writes the shortest text that reads back as the same double, independent of the locale.
    auto [end, ec] = std::to_chars(duration, duration + sizeof duration, durationSeconds);
    std::string durationText = ec == std::errc() ? std::string(duration, end) : "0";
    // Whole seconds come out as "3" and become "3.0", which keeps the value recognizable as a
    // fraction. Text with an exponent is left alone.
    if (durationText.find_first_of(".eE") == std::string::npos) durationText += ".0";
    std::string out = "{";
    // Each counter ends with a comma, so the two fields written at the end must follow. Keys are
    // not escaped and have to be plain text.
    auto field = [&](const char* key, int64_t value) {
        out += '"';
        out += key;
        out += "\":";
        out += std::to_string(value);
        out += ',';
    };
    field("files", files);
    field("directories", directories);
    field("symlinks", symlinks);
    field("otherItems", otherItems);
    field("unreadableDirectories", unreadableDirectories);
    field("skippedMountPoints", skippedMountPoints);
    field("excludedDirectories", excludedDirectories);
    field("hardLinkDuplicates", hardLinkDuplicates);
    field("datalessFiles", datalessFiles);
    field("entryErrors", entryErrors);
    out += "\"durationSeconds\":" + durationText + ",\"wasCancelled\":" + (wasCancelled ? "true" : "false") +
           "}";
    return out;
}

namespace {

// A small reader for the flat object toJson writes: string keys, numbers and booleans.
class FlatJsonReader {
  public:
    explicit FlatJsonReader(std::string_view text) : text_(text) {}

    // Hands each key and the raw text of its value to `visit`, and fails on the first syntax error
    // or refused value. Only white space may follow the closing brace. A comma must be followed by
    // another key, so {"a":1,} fails.
    template <typename Visit> bool read(Visit&& visit) {
        skipSpace();
        if (!take('{')) return false;
        skipSpace();
        if (take('}')) return atEnd();
        for (;;) {
            skipSpace();
            std::string key;
            if (!readString(key)) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            size_t start = pos_;
            // A value ends at a comma, a brace or white space. It may be empty, and judging it is
            // left to `visit`.
            while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && !isSpace(text_[pos_]))
                ++pos_;
            if (!visit(key, text_.substr(start, pos_ - start))) return false;
            skipSpace();
            if (take(',')) continue;
            if (take('}')) return atEnd();
            return false;
        }
    }

  private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return pos_ == text_.size();
    }
    bool readString(std::string& out) {
        if (!take('"')) return false;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            // Escapes are refused, not decoded; toJson() writes none.
            if (text_[pos_] == '\\') return false;
            out.push_back(text_[pos_++]);
        }
        return take('"');
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// The whole text must be a number: "12x" and "12.5" stop before the end, and a value beyond 64
// bits sets an error.
bool parseInteger(std::string_view text, int64_t& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

} // namespace

// Key order is free and the last of several equal keys wins, but each of the twelve known keys
// must occur. Otherwise the partly filled result is dropped.
std::optional<ScanStatistics> ScanStatistics::fromJson(std::string_view json) {
    ScanStatistics s;
    std::pair<const char*, int64_t*> counters[] = {
        {"files", &s.files},
        {"directories", &s.directories},
        {"symlinks", &s.symlinks},
        {"otherItems", &s.otherItems},
        {"unreadableDirectories", &s.unreadableDirectories},
        {"skippedMountPoints", &s.skippedMountPoints},
        {"excludedDirectories", &s.excludedDirectories},
        {"hardLinkDuplicates", &s.hardLinkDuplicates},
        {"datalessFiles", &s.datalessFiles},
        {"entryErrors", &s.entryErrors},
    };
    // One bit for each known key: 0 to 9 for the counters in table order, 10 for the duration and
    // 11 for the cancel flag. All twelve together make 4095.
    unsigned seen = 0;
    constexpr unsigned all = (1u << 12) - 1;
    bool ok = FlatJsonReader(json).read([&](const std::string& key, std::string_view value) {
        for (unsigned i = 0; i < std::size(counters); ++i)
            if (key == counters[i].first) {
                seen |= 1u << i;
                return parseInteger(value, *counters[i].second);
            }
        if (key == "durationSeconds") {
            seen |= 1u << 10;
            // from_chars also accepts "inf" and "nan", hence the check for a finite value.
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), s.durationSeconds);
            return ec == std::errc() && ptr == value.data() + value.size() &&
                   std::isfinite(s.durationSeconds);
        }
        if (key == "wasCancelled") {
            seen |= 1u << 11;
            if (value == "true")
                s.wasCancelled = true;
            else if (value == "false")
                s.wasCancelled = false;
            else
                return false;
            return true;
        }
        return true; // unknown keys are ignored
    });
    if (!ok || seen != all) return std::nullopt;
    return s;
}

} // namespace quill
