// The administrator helper: the only code of ours that runs as root, started by the
// elevation program with a fixed argument list.
//
//   quillstead-admin run <command>
//       runs the command with /bin/bash -c, standard error joined to standard output,
//       with the fixed search path below.
//   quillstead-admin delete <folder> <folderDevice> <folderInode> <name> <device> <inode>
//       deletes <name> in <folder> when the folder and the entry still are the objects
//       recorded before the password was asked for; otherwise prints the folder-changed
//       marker and deletes nothing.
//
// Before anything else it prints the start marker, so the caller can tell the elevation
// program's own failures (a cancelled password prompt) from the command's.

#include "Cleanup/TreeRemoval.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* startMarker = "__QUILLSTEAD_HELPER_STARTED__\n";
constexpr const char* folderChanged = "__QUILLSTEAD_FOLDER_CHANGED__\n";
constexpr const char* partlyFreed = "__QUILLSTEAD_PARTLY_FREED__"; // followed by the bytes freed
// Root never runs what the user's PATH would find first.
constexpr const char* fixedPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

int usage() {
    std::fputs("usage: quillstead-admin run COMMAND | delete FOLDER DEV INO NAME DEV INO\n", stderr);
    return 2;
}

bool parseNumber(std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// What the root shell keeps of the environment: never a variable that makes bash or the
// dynamic loader run something else (BASH_ENV, ENV, SHELLOPTS, LD_*...).
bool keptVariable(std::string_view entry) {
    constexpr std::string_view kept[] = {
        "LANG=", "LANGUAGE=", "TERM=", "HOME=", "USER=", "LOGNAME=", "TZ=", "PKEXEC_UID="};
    if (entry.starts_with("LC_") && entry.find('=') != std::string_view::npos) return true;
    for (std::string_view name : kept)
        if (entry.starts_with(name)) return true;
    return false;
}

int runCommand(const char* command) {
    std::vector<char*> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        if (keptVariable(*entry)) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(fixedPath));
    environment.push_back(nullptr);
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    ::execve("/bin/bash", argv, environment.data());
    std::printf("Couldn't start /bin/bash: %s\n", std::strerror(errno));
    return 127;
}

int deleteEntry(char** args) {
    std::string folder = args[0];
    std::string name = args[3];
    unsigned long long folderDevice, folderInode, device, inode;
    if (!parseNumber(args[1], folderDevice) || !parseNumber(args[2], folderInode) ||
        !parseNumber(args[4], device) || !parseNumber(args[5], inode) || folder.empty() || folder[0] != '/' ||
        name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return usage();

    // The folder is walked again without following a link, and it and the entry must be the
    // very objects seen before the password was asked for.
    quill::ItemFolder item;
    struct stat seen {};
    if (quill::openItemFolder(folder + "/" + name, item) || item.path != folder ||
        ::fstat(item.fd.get(), &seen) != 0 || seen.st_dev != folderDevice || seen.st_ino != folderInode) {
        say(folderChanged);
        return 1;
    }
    struct stat entry {};
    if (::fstatat(item.fd.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_dev != device ||
        entry.st_ino != inode) {
        say(folderChanged);
        return 1;
    }
    // The walk checks the entry again as it opens it, and empties the folder it opened.
    quill::RemovalTally tally;
    if (std::error_code error = quill::removeItem(item, quill::FileIdentity{device, inode}, &tally)) {
        if (tally.removedEntries > 0)
            std::printf("%s %llu\n", partlyFreed, static_cast<unsigned long long>(tally.freedBytes));
        std::printf("%s\n", error.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view mode = argv[1];
    if (mode == "run" && argc == 3) {
        say(startMarker);
        return runCommand(argv[2]);
    }
    if (mode == "delete" && argc == 8) {
        say(startMarker);
        return deleteEntry(argv + 2);
    }
    return usage();
}
