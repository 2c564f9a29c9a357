#pragma once

#include "Knowledge/Safety.h"
#include "ScanCore/FileTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

enum class RemovalMethod { trash, delete_ };

// The stored text of a method: "trash" or "delete".
std::string_view removalMethodName(RemovalMethod method);
// Exact text only; none for anything else (also "Trash").
std::optional<RemovalMethod> removalMethodNamed(std::string_view name);
inline constexpr RemovalMethod allRemovalMethods[] = {RemovalMethod::trash, RemovalMethod::delete_};

// One object of the Clean Up list. `path` is the exact byte path of the object (never a
// repaired display text), and it is the item's identity in lists.
struct CleanupItem {
    NodeId node = 0;
    std::string path;
    std::string title;
    uint64_t size = 0;
    std::optional<Safety> safety;
    RemovalMethod method = RemovalMethod::trash;

    const std::string& id() const { return path; }
    // Only items that rebuild by themselves (or are safe to lose) may be deleted outright.
    bool allowsDelete() const;
    std::vector<RemovalMethod> allowedMethods() const;
    bool allows(RemovalMethod m) const { return m == RemovalMethod::trash || allowsDelete(); }

    bool operator==(const CleanupItem&) const = default;
};

class CleanupOutcome {
  public:
    enum class Kind { trashed, deleted, needsAdministrator, failed };

    static CleanupOutcome trashed() { return CleanupOutcome(Kind::trashed, {}); }
    static CleanupOutcome deleted() { return CleanupOutcome(Kind::deleted, {}); }
    static CleanupOutcome needsAdministrator(std::string reason) {
        return CleanupOutcome(Kind::needsAdministrator, std::move(reason));
    }
    static CleanupOutcome failed(std::string reason) {
        return CleanupOutcome(Kind::failed, std::move(reason));
    }

    Kind kind() const { return kind_; }
    // The reason text of needsAdministrator and failed; empty for the others.
    const std::string& reason() const { return reason_; }
    bool isRemoved() const { return kind_ == Kind::trashed || kind_ == Kind::deleted; }

    bool operator==(const CleanupOutcome&) const = default;

  private:
    CleanupOutcome(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

struct CleanupResult {
    CleanupItem item;
    CleanupOutcome outcome;
    // What a removal that stopped part of the way took away: the outcome says not removed,
    // yet these bytes of the item are gone.
    uint64_t freedBytes = 0;

    const std::string& id() const { return item.path; }
    bool operator==(const CleanupResult&) const = default;
};

} // namespace quill

template <> struct std::hash<quill::CleanupItem> {
    size_t operator()(const quill::CleanupItem& item) const noexcept;
};
template <> struct std::hash<quill::CleanupOutcome> {
    size_t operator()(const quill::CleanupOutcome& outcome) const noexcept;
};
template <> struct std::hash<quill::CleanupResult> {
    size_t operator()(const quill::CleanupResult& result) const noexcept;
};
