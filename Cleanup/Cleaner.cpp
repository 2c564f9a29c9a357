#include "Cleanup/Cleaner.h"

#include "Cleanup/CleanupText.h"
#include "Cleanup/TreeRemoval.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace quill {

namespace {

constexpr std::string_view goneText = QUILL_TRANSLATE_NOOP("Cleanup", "It no longer exists.");
constexpr std::string_view reliedOnText = QUILL_TRANSLATE_NOOP(
    "Cleanup", "A folder the system or you rely on. Only its contents can be cleaned up.");

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

bool isPermissionError(const RemovalError& error) {
    return error.kind == RemovalError::Kind::system && error.code.category() == std::generic_category() &&
           (error.code.value() == EACCES || error.code.value() == EPERM);
}

std::optional<std::string> resolvedItemPath(const std::string& path) {
    auto [parent, name] = splitLastComponent(path);
    std::string resolved = resolvedPath(parent);
    if (resolved.empty() && errno == ENAMETOOLONG) {
        // Too long for realpath: a folder that opens without meeting a link is its own
        // resolved path.
        ItemFolder folder;
        if (!openItemFolder(path, folder)) resolved = folder.path;
    }
    if (resolved.empty()) return std::nullopt;
    if (resolved == "/") resolved.clear();
    return resolved + "/" + name;
}

std::optional<RemovalError> SystemRemover::trash(const std::string& path) const {
    std::error_code error = trash_.moveToTrash(path, nullptr, sizes_.get());
    if (error == TrashError::foreignTrashFolder)
        return RemovalError::failure(cleanupText(
            QUILL_TRANSLATE_NOOP("Cleanup", "This volume's Trash folder belongs to someone else.")));
    if (error) return RemovalError::system(error);
    return std::nullopt;
}

std::optional<RemovalError> SystemRemover::deleteItem(const std::string& path) const {
    if (std::error_code error = removeTree(path)) return RemovalError::system(error);
    return std::nullopt;
}

std::optional<RemovalError>
SystemRemover::deleteAsAdministrator(const std::string& path, const std::string& prompt,
                                     const std::shared_ptr<CancelToken>& cancel) const {
    (void)prompt; // pkexec shows the prompt of its own policy
    // The identities come from the same link-free walk that the helper repeats as root.
    ItemFolder item;
    struct stat folder {
    }, entry{};
    if (openItemFolder(path, item) || ::fstat(item.fd.get(), &folder) != 0 ||
        ::fstatat(item.fd.get(), item.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return RemovalError::failure(cleanupText(goneText));
    const std::string& parent = item.path;
    const std::string& name = item.name;

    LockedText collected;
    LockedText errors;
    HelperRun run;
    try {
        run = runAdministratorHelper(
            elevation_,
            {"delete", parent, std::to_string(folder.st_dev), std::to_string(folder.st_ino), name,
             std::to_string(entry.st_dev), std::to_string(entry.st_ino)},
            ShellCommand::processEnvironment(), [&](std::string_view text) { collected.append(text); },
            errors, cancel);
    } catch (const ShellCommand::Failure& failure) {
        return RemovalError::failure(failure.description());
    }
    if (run.status == 0) return std::nullopt;
    if ((!run.helperStarted && run.status == 126) || (cancel && cancel->cancelled()))
        return RemovalError::cancelled();
    std::string report = collected.value();
    if (report.find(folderChangedMarker) != std::string::npos)
        return RemovalError::failure(
            cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "The folder changed while the system asked for the "
                                                        "password, so nothing was deleted. Scan again.")));
    if (!run.helperStarted) report += errors.value();
    return RemovalError::failure(trimmed(report));
}

CleanupOutcome Cleaner::removeItem(const CleanupItem& item) const {
    if (auto reason = guardrail_.reason(item.path)) return CleanupOutcome::failed(*reason);
    if (!item.allows(item.method))
        return CleanupOutcome::failed(
            cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "Only the Trash is allowed for this item.")));
    // The folder is taken as the guard judged its text: one that is (or has become) a link
    // leads elsewhere, so the item is not there any more.
    ItemFolder folder;
    struct stat info {};
    if (openItemFolder(item.path, folder) ||
        ::fstatat(folder.fd.get(), folder.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return CleanupOutcome::failed(cleanupText(goneText));
    // What is mounted inside was never part of the item.
    if (S_ISDIR(info.st_mode) && holdsMountPoint(MountTable::read(), folder.itemPath()))
        return CleanupOutcome::failed(cleanupText(reliedOnText));

    std::optional<RemovalError> error =
        item.method == RemovalMethod::delete_ ? remover_->deleteItem(item.path) : remover_->trash(item.path);
    if (!error)
        return item.method == RemovalMethod::delete_ ? CleanupOutcome::deleted() : CleanupOutcome::trashed();
    if (isPermissionError(*error)) return CleanupOutcome::needsAdministrator(error->description);
    return CleanupOutcome::failed(error->description);
}

std::vector<CleanupResult> Cleaner::remove(const std::vector<CleanupItem>& items, const Progress& progress,
                                           const std::shared_ptr<CancelToken>& cancel) const {
    std::vector<CleanupResult> results;
    for (const CleanupItem& item : items) {
        if (cancel && cancel->cancelled()) break;
        CleanupResult result{item, removeItem(item)};
        log_.recordRemoval(result, false);
        if (progress) progress(result);
        results.push_back(std::move(result));
    }
    return results;
}

CleanupResult Cleaner::removeAsAdministrator(const CleanupItem& item,
                                             const std::shared_ptr<CancelToken>& cancel) const {
    CleanupItem asDelete = item;
    asDelete.method = RemovalMethod::delete_;
    auto outcome = [&]() -> CleanupOutcome {
        if (auto reason = guardrail_.reason(item.path)) return CleanupOutcome::failed(*reason);
        if (!item.allowsDelete())
            return CleanupOutcome::failed(cleanupText(
                QUILL_TRANSLATE_NOOP("Cleanup", "Only items that rebuild by themselves are deleted as "
                                                "administrator. Move it to the Trash in the file manager "
                                                "instead.")));
        std::optional<std::string> resolved = resolvedItemPath(item.path);
        if (!resolved) return CleanupOutcome::failed(cleanupText(goneText));
        // A link in the path cannot lead the delete into a protected place.
        if (auto reason = guardrail_.reason(*resolved)) return CleanupOutcome::failed(*reason);
        if (holdsMountPoint(MountTable::read(), *resolved))
            return CleanupOutcome::failed(cleanupText(reliedOnText));
        std::string prompt =
            cleanupText(QUILL_TRANSLATE_NOOP(
                            "Cleanup", "Quillstead needs administrator rights to delete \u201C%1\u201D."),
                        repairUtf8(*resolved));
        std::optional<RemovalError> error = remover_->deleteAsAdministrator(*resolved, prompt, cancel);
        if (!error) return CleanupOutcome::deleted();
        if (error->kind == RemovalError::Kind::cancelled)
            return CleanupOutcome::needsAdministrator(
                cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "Cancelled.")));
        return CleanupOutcome::failed(error->description);
    }();
    CleanupResult result{asDelete, outcome};
    log_.recordRemoval(result, true);
    return result;
}

} // namespace quill
