#include "Cleanup/Cleaner.h"

#include "Cleanup/CleanupText.h"
#include "Cleanup/TreeRemoval.h"
#include "Platform/FormatBytes.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/Utf8.h"

#include <cerrno>
#include <charconv>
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

// The helper's line that tells what it freed before it failed, taken out of its report.
std::optional<uint64_t> takePartlyFreedMarker(std::string& report) {
    size_t at = report.find(partlyFreedMarker);
    if (at == std::string::npos) return std::nullopt;
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    size_t number = at + partlyFreedMarker.size() + 1;
    uint64_t bytes = 0;
    auto parsed = number <= end ? std::from_chars(report.data() + number, report.data() + end, bytes)
                                : std::from_chars_result{nullptr, std::errc::invalid_argument};
    report.erase(at, end == report.size() ? end - at : end + 1 - at);
    if (parsed.ec != std::errc()) return std::nullopt;
    return bytes;
}

// A failure that came after part of the item went says so first: the item is no longer whole.
std::string failureText(const RemovalError& error) {
    if (!error.partlyFreed) return error.description;
    return cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "Partly removed (%1 freed): "),
                       formatBytes(*error.partlyFreed)) +
           error.description;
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
    RemovalTally tally;
    if (std::error_code error = removeTree(path, &tally)) {
        RemovalError failure = RemovalError::system(error);
        if (tally.removedEntries > 0) failure.partlyFreed = tally.freedBytes;
        return failure;
    }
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
    std::optional<uint64_t> partlyFreed = takePartlyFreedMarker(report);
    if (report.find(folderChangedMarker) != std::string::npos)
        return RemovalError::failure(
            cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "The folder changed while the system asked for the "
                                                        "password, so nothing was deleted. Scan again.")));
    if (!run.helperStarted) report += errors.value();
    RemovalError failure = RemovalError::failure(trimmed(report));
    failure.partlyFreed = partlyFreed;
    return failure;
}

CleanupResult Cleaner::removeOne(const CleanupItem& item) const {
    auto refused = [&](std::string reason) {
        return CleanupResult{item, CleanupOutcome::failed(std::move(reason))};
    };
    if (auto reason = guardrail_.reason(item.path)) return refused(*reason);
    if (!item.allows(item.method))
        return refused(
            cleanupText(QUILL_TRANSLATE_NOOP("Cleanup", "Only the Trash is allowed for this item.")));
    // The folder is taken as the guard judged its text: one that is (or has become) a link
    // leads elsewhere, so the item is not there any more.
    ItemFolder folder;
    struct stat info {};
    if (openItemFolder(item.path, folder) ||
        ::fstatat(folder.fd.get(), folder.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(cleanupText(goneText));
    // What is mounted inside was never part of the item.
    if (S_ISDIR(info.st_mode) && holdsMountPoint(MountTable::read(), folder.itemPath()))
        return refused(cleanupText(reliedOnText));

    std::optional<RemovalError> error =
        item.method == RemovalMethod::delete_ ? remover_->deleteItem(item.path) : remover_->trash(item.path);
    if (!error)
        return {item, item.method == RemovalMethod::delete_ ? CleanupOutcome::deleted()
                                                            : CleanupOutcome::trashed()};
    // Where the rest needs more rights, the retry as administrator still helps.
    CleanupOutcome outcome = isPermissionError(*error)
                                 ? CleanupOutcome::needsAdministrator(failureText(*error))
                                 : CleanupOutcome::failed(failureText(*error));
    return {item, std::move(outcome), error->partlyFreed.value_or(0)};
}

std::vector<CleanupResult> Cleaner::remove(const std::vector<CleanupItem>& items, const Progress& progress,
                                           const std::shared_ptr<CancelToken>& cancel) const {
    std::vector<CleanupResult> results;
    for (const CleanupItem& item : items) {
        if (cancel && cancel->cancelled()) break;
        CleanupResult result = removeOne(item);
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
    uint64_t freed = 0;
    auto outcome = [&]() -> CleanupOutcome {
        if (auto reason = guardrail_.reason(item.path)) return CleanupOutcome::failed(*reason);
        if (!item.allowsDelete())
            return CleanupOutcome::failed(cleanupText(
                QUILL_TRANSLATE_NOOP("Cleanup", "Only items that rebuild by themselves are deleted as "
                                                "administrator. Your user isn't allowed to move it; its "
                                                "owner or an administrator can remove it.")));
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
        freed = error->partlyFreed.value_or(0);
        return CleanupOutcome::failed(failureText(*error));
    }();
    CleanupResult result{asDelete, outcome, freed};
    log_.recordRemoval(result, true);
    return result;
}

} // namespace quill
