#pragma once

#include "Cleanup/ActionLog.h"
#include "Cleanup/CleanupGuard.h"
#include "Cleanup/CleanupItem.h"
#include "Cleanup/ShellCommand.h"
#include "Cleanup/Trash.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quill {

// Why an ItemRemover operation failed.
struct RemovalError {
    enum class Kind {
        system,    // a system call failed: `code` holds its errno
        failure,   // a failure with a text of its own (ShellCommand::Failure and the like)
        cancelled, // the administrator password prompt was cancelled
    };
    Kind kind = Kind::system;
    std::error_code code;
    std::string description;
    // Set when the removal took part of the item away before it failed: the bytes it freed.
    std::optional<uint64_t> partlyFreed;

    static RemovalError system(std::error_code code) { return {Kind::system, code, code.message(), {}}; }
    static RemovalError failure(std::string text) { return {Kind::failure, {}, std::move(text), {}}; }
    static RemovalError cancelled() { return {Kind::cancelled, {}, {}, {}}; }
};

// Does the file system work of a removal; the operations, in order: trash, delete, delete
// as administrator. Each gives no error on success.
class ItemRemover {
  public:
    virtual ~ItemRemover() = default;
    virtual std::optional<RemovalError> trash(const std::string& path) const = 0;
    virtual std::optional<RemovalError> deleteItem(const std::string& path) const = 0;
    // A cancel ends the elevation program and the helper (the delete may be partly done).
    virtual std::optional<RemovalError>
    deleteAsAdministrator(const std::string& path, const std::string& prompt,
                          const std::shared_ptr<CancelToken>& cancel) const = 0;
    // Writes what is kept for the end of a run (the sizes of trashed folders).
    virtual void finish() const {}
};

// The remover of this system: the freedesktop.org Trash, the delete walk, and the
// administrator helper through the elevation.
class SystemRemover : public ItemRemover {
  public:
    SystemRemover() : SystemRemover(Trash::forCurrentUser(), Elevation::system()) {}
    SystemRemover(Trash trash, Elevation elevation)
        : trash_(std::move(trash)), elevation_(std::move(elevation)), sizes_(std::make_unique<TrashSizes>()) {
    }
    ~SystemRemover() override { finish(); }

    std::optional<RemovalError> trash(const std::string& path) const override;
    std::optional<RemovalError> deleteItem(const std::string& path) const override;
    // Records the device and inode of the folder and of the entry, then has the helper
    // delete the entry only if both are still the same objects.
    std::optional<RemovalError>
    deleteAsAdministrator(const std::string& path, const std::string& prompt,
                          const std::shared_ptr<CancelToken>& cancel) const override;
    // Writes each used trash's directorysizes once for the folders trashed since the last call.
    void finish() const override { sizes_->write(); }

  private:
    Trash trash_;
    Elevation elevation_;
    std::unique_ptr<TrashSizes> sizes_;
};

// Removes the items of the Clean Up list one after another, refusing what the guard
// protects or the item's safety does not allow, and records every attempt in the log.
// Never throws: every failure is an outcome with a reason.
class Cleaner {
  public:
    using Progress = std::function<void(const CleanupResult&)>;

    Cleaner(std::shared_ptr<const ItemRemover> remover, CleanupGuard guardrail, ActionLog log)
        : remover_(std::move(remover)), guardrail_(std::move(guardrail)), log_(std::move(log)) {}

    // One result per item attempted, in item order. A cancel is seen before each item;
    // the item under way is finished.
    std::vector<CleanupResult> remove(const std::vector<CleanupItem>& items, const Progress& progress,
                                      const std::shared_ptr<CancelToken>& cancel = {}) const;
    CleanupResult removeAsAdministrator(const CleanupItem& item,
                                        const std::shared_ptr<CancelToken>& cancel = {}) const;
    CleanupOutcome removeItem(const CleanupItem& item) const { return removeOne(item).outcome; }
    // The outcome of one item with what it freed when it stopped part of the way.
    CleanupResult removeOne(const CleanupItem& item) const;
    // Ends a run of remove calls: what the remover keeps for the end is written.
    void finish() const { remover_->finish(); }

    const ItemRemover& remover() const { return *remover_; }
    const CleanupGuard& guardrail() const { return guardrail_; }
    const ActionLog& log() const { return log_; }

  private:
    std::shared_ptr<const ItemRemover> remover_;
    CleanupGuard guardrail_;
    ActionLog log_;
};

bool isPermissionError(const RemovalError& error);
// The path with its folder resolved by realpath and its last component kept as it is (a
// link is deleted as a link); none when the folder cannot be resolved.
std::optional<std::string> resolvedItemPath(const std::string& path);

} // namespace quill
