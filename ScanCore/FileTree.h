#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill {

// Node ids are 32-bit inside the arrays and signed 64-bit in every interface.
using NodeId = int64_t;

inline constexpr uint32_t noParent = 0xFFFFFFFF;

enum class NodeKind : uint8_t { directory = 0, file = 1, symlink = 2, other = 3 };

// An 8-bit set of node flags.
struct NodeFlags {
    uint8_t rawValue = 0;

    constexpr NodeFlags() = default;
    constexpr explicit NodeFlags(uint8_t raw) : rawValue(raw) {}

    static const NodeFlags unreadable;
    static const NodeFlags mountPoint;
    static const NodeFlags excluded;
    static const NodeFlags hardLinkDuplicate;
    static const NodeFlags dataless;
    static const NodeFlags compressed;
    static const NodeFlags firmlink;
    static const NodeFlags removed;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(NodeFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSubset(NodeFlags of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isDisjoint(NodeFlags with) const { return (rawValue & with.rawValue) == 0; }
    constexpr void insert(NodeFlags other) { rawValue |= other.rawValue; }
    constexpr void remove(NodeFlags other) { rawValue &= static_cast<uint8_t>(~other.rawValue); }

    friend constexpr NodeFlags operator|(NodeFlags a, NodeFlags b) {
        return NodeFlags(a.rawValue | b.rawValue);
    }
    friend constexpr NodeFlags operator&(NodeFlags a, NodeFlags b) {
        return NodeFlags(a.rawValue & b.rawValue);
    }
    friend constexpr NodeFlags operator^(NodeFlags a, NodeFlags b) {
        return NodeFlags(a.rawValue ^ b.rawValue);
    }
    friend constexpr bool operator==(NodeFlags, NodeFlags) = default;
};

inline constexpr NodeFlags NodeFlags::unreadable{0x01};
inline constexpr NodeFlags NodeFlags::mountPoint{0x02};
inline constexpr NodeFlags NodeFlags::excluded{0x04};
inline constexpr NodeFlags NodeFlags::hardLinkDuplicate{0x08};
inline constexpr NodeFlags NodeFlags::dataless{0x10};
inline constexpr NodeFlags NodeFlags::compressed{0x20};
inline constexpr NodeFlags NodeFlags::firmlink{0x40};
inline constexpr NodeFlags NodeFlags::removed{0x80};

struct ScanStatistics {
    int64_t files = 0;
    int64_t directories = 0;
    int64_t symlinks = 0;
    int64_t otherItems = 0;
    int64_t unreadableDirectories = 0;
    int64_t skippedMountPoints = 0;
    int64_t excludedDirectories = 0;
    int64_t hardLinkDuplicates = 0;
    int64_t datalessFiles = 0;
    int64_t entryErrors = 0;
    double durationSeconds = 0;
    bool wasCancelled = false;

    bool operator==(const ScanStatistics&) const = default;

    // JSON object with the field names as keys.
    std::string toJson() const;
    // Parses what toJson writes; none when a key is missing or of the wrong type.
    static std::optional<ScanStatistics> fromJson(std::string_view json);
};

class TreeBuilder;

// The tree of one scan as parallel arrays indexed by node id; node 0 is the scanned folder.
// A value: copies share their storage, and markRemoved copies only what it changes.
//
// Names and paths come in two forms. `name` and `path` are text (UTF-8, invalid bytes
// repaired) for display, sorting and matching; `nameBytes` and `bytePath` are the exact
// bytes the file system gave, which every file operation must use. A repaired text is
// never turned back into a path.
class FileTree {
  public:
    // The child ids of a node: a contiguous range, or after a removal an explicit list.
    class Children {
      public:
        Children() = default;
        Children(NodeId lower, NodeId upper) : lower_(lower), upper_(upper) {}
        explicit Children(std::shared_ptr<const std::vector<NodeId>> list)
            : lower_(0), upper_(static_cast<NodeId>(list->size())), list_(std::move(list)) {}

        NodeId size() const { return upper_ - lower_; }
        bool empty() const { return upper_ == lower_; }
        NodeId operator[](NodeId position) const { return list_ ? (*list_)[position] : lower_ + position; }
        bool hasList() const { return list_ != nullptr; }
        NodeId rangeLower() const { return lower_; }
        NodeId rangeUpper() const { return upper_; }

        class iterator {
          public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = NodeId;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = NodeId;
            iterator() = default;
            iterator(const Children* owner, NodeId position) : owner_(owner), position_(position) {}
            NodeId operator*() const { return (*owner_)[position_]; }
            NodeId operator[](difference_type n) const { return (*owner_)[position_ + n]; }
            iterator& operator++() {
                ++position_;
                return *this;
            }
            iterator operator++(int) {
                auto copy = *this;
                ++position_;
                return copy;
            }
            iterator& operator--() {
                --position_;
                return *this;
            }
            iterator operator--(int) {
                auto copy = *this;
                --position_;
                return copy;
            }
            iterator& operator+=(difference_type n) {
                position_ += n;
                return *this;
            }
            iterator& operator-=(difference_type n) {
                position_ -= n;
                return *this;
            }
            friend iterator operator+(iterator it, difference_type n) { return it += n; }
            friend iterator operator+(difference_type n, iterator it) { return it += n; }
            friend iterator operator-(iterator it, difference_type n) { return it -= n; }
            friend difference_type operator-(iterator a, iterator b) { return a.position_ - b.position_; }
            friend bool operator==(iterator a, iterator b) { return a.position_ == b.position_; }
            friend auto operator<=>(iterator a, iterator b) { return a.position_ <=> b.position_; }

          private:
            const Children* owner_ = nullptr;
            NodeId position_ = 0;
        };

        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size()}; }

      private:
        NodeId lower_ = 0;
        NodeId upper_ = 0;
        std::shared_ptr<const std::vector<NodeId>> list_;
    };

    FileTree();

    // The scanned folder, resolved by realpath, as bytes.
    const std::string& rootPath() const { return fixed_->rootPath; }
    const ScanStatistics& statistics() const { return fixed_->statistics; }
    const std::vector<std::string>& unreadablePaths() const { return fixed_->unreadablePaths; }

    NodeId nodeCount() const { return static_cast<NodeId>(fixed_->parentID.size()); }

    // Text: the repaired root path for node 0, else the repaired name.
    std::string name(NodeId node) const;
    // The exact name bytes; empty for node 0.
    std::string_view nameBytes(NodeId node) const {
        const auto& f = *fixed_;
        return {reinterpret_cast<const char*>(f.nameBytes.data()) + f.nameOffset[node], f.nameLength[node]};
    }
    // Text path for display and comparison with stored texts.
    std::string path(NodeId node) const;
    // Exact byte path for file operations.
    std::string bytePath(NodeId node) const;

    std::optional<NodeId> parent(NodeId node) const {
        if (node == 0) return std::nullopt;
        return static_cast<NodeId>(fixed_->parentID[node]);
    }
    Children children(NodeId node) const;
    NodeKind kind(NodeId node) const { return fixed_->kinds[node]; }
    NodeFlags flags(NodeId node) const { return changed_->nodeFlags[node]; }
    uint64_t allocatedSize(NodeId node) const { return changed_->allocated[node]; }
    uint64_t logicalSize(NodeId node) const { return changed_->logical[node]; }
    int64_t fileCount(NodeId node) const { return changed_->fileCounts[node]; }
    int64_t modificationTime(NodeId node) const { return fixed_->modificationTimes[node]; }
    std::chrono::sys_seconds modificationDate(NodeId node) const {
        return std::chrono::sys_seconds(std::chrono::seconds(fixed_->modificationTimes[node]));
    }

    // The node at an absolute path, compared byte for byte.
    std::optional<NodeId> nodeForPath(std::string_view path) const;
    // The first child whose name bytes equal `name`.
    std::optional<NodeId> childNamed(NodeId node, std::string_view name) const;
    bool nameEquals(NodeId node, std::string_view bytes) const { return nameBytes(node) == bytes; }

    bool isRemoved(NodeId node) const;
    bool isDescendant(NodeId node, NodeId ancestor) const;
    std::vector<NodeId> ancestors(NodeId node) const;
    std::vector<NodeId> sortedChildren(NodeId node) const;

    // Takes a node out of its parent's children and its sizes out of every ancestor.
    void markRemoved(NodeId node);
    // The same for many nodes, each parent's remaining children rebuilt once.
    void markRemoved(const std::vector<NodeId>& nodes);
    // A removal that stopped part of the way: takes the freed bytes out of the node's and every
    // ancestor's allocated size (never below 0). The node stays, and so does all below it.
    void markPartlyRemoved(NodeId node, uint64_t freedBytes);

    uint64_t memoryEstimate() const;

    // Raw arrays for loops over many nodes.
    const std::vector<uint32_t>& parentIDs() const { return fixed_->parentID; }
    const std::vector<uint32_t>& firstChildren() const { return fixed_->firstChild; }
    const std::vector<uint32_t>& childCounts() const { return fixed_->childCount; }
    const std::vector<NodeKind>& kinds() const { return fixed_->kinds; }
    const std::vector<NodeFlags>& nodeFlags() const { return changed_->nodeFlags; }
    const std::vector<uint64_t>& allocatedSizes() const { return changed_->allocated; }
    const std::vector<uint64_t>& logicalSizes() const { return changed_->logical; }
    const std::vector<uint32_t>& fileCounts() const { return changed_->fileCounts; }

  private:
    friend class TreeBuilder;

    // What no edit changes.
    struct Fixed {
        std::string rootPath;
        ScanStatistics statistics;
        std::vector<std::string> unreadablePaths;
        std::vector<uint8_t> nameBytes;
        std::vector<uint32_t> nameOffset;
        std::vector<uint16_t> nameLength;
        std::vector<uint32_t> parentID;
        std::vector<uint32_t> firstChild;
        std::vector<uint32_t> childCount;
        std::vector<NodeKind> kinds;
        std::vector<int64_t> modificationTimes;
    };
    // What markRemoved changes; copied on the first edit of a shared tree.
    struct Changed {
        std::vector<NodeFlags> nodeFlags;
        std::vector<uint64_t> allocated;
        std::vector<uint64_t> logical;
        std::vector<uint32_t> fileCounts;
        std::unordered_map<NodeId, std::shared_ptr<const std::vector<NodeId>>> remainingChildren;
    };

    FileTree(std::shared_ptr<const Fixed> fixed, std::shared_ptr<Changed> changed)
        : fixed_(std::move(fixed)), changed_(std::move(changed)) {}

    template <typename Append> void buildPath(NodeId node, Append&& appendName, std::string& out) const;

    std::shared_ptr<const Fixed> fixed_;
    std::shared_ptr<Changed> changed_;
};

} // namespace quill
