// Removes one path through the cleanup engine as the application does (the guard, then the
// Trash or the delete, one line in the action log) and prints one JSON line
// {"path","method","outcome","reason"}. A refusal is an answer, not a failure: exit 0.
// Usage: remove-item PATH [--delete] [--home DIR]

#include "Cleanup/Cleaner.h"
#include "Cleanup/CleanupText.h"
#include "Cleanup/TreeRemoval.h"
#include "Platform/Home.h"
#include "Platform/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quill;

namespace {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : repairUtf8(text)) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int usage() {
    std::fputs("usage: remove-item PATH [--delete] [--home DIR]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string path, home = homeFolder();
    bool remove = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--delete")
            remove = true;
        else if (argument == "--home" && i + 1 < argc)
            home = resolvedPath(argv[++i]);
        else if (path.empty() && !argument.starts_with("--"))
            path = argument;
        else
            return usage();
    }
    if (path.empty() || home.empty()) return usage();

    // The trash and the log of that home, as the application has them for its own.
    Trash trash(Trash::defaultPath(home, std::getenv("XDG_DATA_HOME")), ::getuid());
    Cleaner cleaner(std::make_shared<SystemRemover>(std::move(trash), Elevation::system()),
                    CleanupGuard(home),
                    ActionLog(ActionLog::defaultPath(home, std::getenv("XDG_STATE_HOME"))));

    // Every file system access is the engine's: an lstat here would hang on a dead mount
    // before the engine could answer. The size is not known, so the log line says 0 bytes.
    const uint64_t size = 0;
    RemovalMethod method = remove ? RemovalMethod::delete_ : RemovalMethod::trash;
    std::optional<Safety> safety = remove ? std::optional(Safety::regenerates) : std::nullopt;
    CleanupItem item{0, path, splitLastComponent(path).second, size, safety, method};
    CleanupResult result = cleaner.remove({item}, {}).front();
    cleaner.finish();

    const bool guarded =
        cleaner.guardrail().reason(path).has_value() ||
        result.outcome.reason() ==
            cleanupText("A folder the system or you rely on. Only its contents can be cleaned up.");
    std::string outcome;
    switch (result.outcome.kind()) {
    case CleanupOutcome::Kind::trashed:
        outcome = "trashed";
        break;
    case CleanupOutcome::Kind::deleted:
        outcome = "deleted";
        break;
    case CleanupOutcome::Kind::needsAdministrator:
        outcome = "needsAdministrator";
        break;
    case CleanupOutcome::Kind::failed:
        outcome = guarded ? "refused" : "failed";
        break;
    }
    std::printf("{\"path\":%s,\"method\":%s,\"outcome\":%s,\"reason\":%s}\n", jsonString(path).c_str(),
                jsonString(removalMethodName(method)).c_str(), jsonString(outcome).c_str(),
                jsonString(result.outcome.isRemoved() ? "" : result.outcome.reason()).c_str());
    return result.outcome.isRemoved() || outcome == "refused" ? 0 : 1;
}
