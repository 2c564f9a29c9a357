/*
 * Runs the Cleaner on real files in a temporary folder and compares the outcomes it returns with
 * what is left on disk and in its log. Bench supplies the folders and a script in place of the
 * password prompt; the text given to cleaner() runs in that script, between the Cleaner's checks
 * and the helper's delete, so a test can change the folders at just that moment. Some tests also
 * call the remover or the helper directly, to show that each refuses without the Cleaner in front.
 * Tests that need another user or a mount run in a child, which returns its first problems as
 * text, empty for success, or reports a skip.
 */
#include "Cleanup/Cleaner.h"
#include "Cleanup/TreeRemoval.h"
#include "Platform/FormatBytes.h"
#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::testing;

namespace {

const std::string goneText = "It no longer exists.";
const std::string folderChanged =
    "The folder changed while the system asked for the password, so nothing was deleted. Scan again.";

// A cleaner over real folders: its own home, trash and log inside a temporary folder, and
// an elevation that runs the helper as the same user after the script `beforeHelper`.
struct Bench {
    // Has to stay above log: members are initialised in declaration order, and the log's path is
    // built from this folder.
    TempDir temp;
    std::string log = temp / "state/Cleanup.log";

    // Each call rewrites the one script of the bench. The script receives the helper's command
    // line as its arguments and hands over to it with exec, so an "exit" in beforeHelper ends the
    // run before the helper starts.
    Cleaner cleaner(std::string beforeHelper = {}) const {
        writeScript(temp / "fake-pkexec", beforeHelper + "\nexec \"$@\"");
        auto remover = std::make_shared<SystemRemover>(Trash(temp / "data/Trash", ::getuid()),
                                                       Elevation{{temp / "fake-pkexec"}, QUILL_ADMIN_HELPER});
        // The guard's home is a folder of the bench, so a test can fill protected places such as
        // .ssh without touching the user's own.
        return Cleaner(remover, CleanupGuard(temp / "home", CleanupGuard::Places{}), ActionLog(log));
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::string text = readFile(log), line;
        std::istringstream in(text);
        while (std::getline(in, line))
            lines.push_back(line.substr(line.find('\t') + 1));
        // Each line was cut after its first tab, which drops the time stamp. A line without a tab
        // is kept whole, because npos + 1 wraps to 0.
        return lines;
    }
};

// The size of 2000 is only what the item claims, whatever is on disk; it is the "2 kB" the log
// lines below expect.
CleanupItem item(std::string path, std::optional<Safety> safety, RemovalMethod method) {
    return {7, std::move(path), "item", 2000, safety, method};
}

} // namespace

TEST(Cleaner, RemovesOrRefusesEachItemAndLogsEveryAttempt) {
    Bench bench;
    const TempDir& t = bench.temp;
    writeFile(t / "work/cache/a.bin");
    writeFile(t / "work/report.pdf", "keep me");
    writeFile(t / "work/old.log");
    ::symlink("nowhere", (t / "work/dangling").c_str());
    writeFile(t / "home/.cache/x");

    struct Case {
        CleanupItem item;
        CleanupOutcome outcome;
        bool existsAfter;
    };
    // The order matters: a failure comes first, so the later removals show that the run goes on
    // after it. report.pdf is tried with caution and with no safety at all, and both limit it to
    // the Trash. The dangling link must be removed as a link; a check that followed it would call
    // it gone.
    const Case cases[] = {
        {item(t / "work/missing", Safety::safe, RemovalMethod::delete_), CleanupOutcome::failed(goneText),
         false},
        {item(t / "work/cache", Safety::regenerates, RemovalMethod::delete_), CleanupOutcome::deleted(),
         false},
        {item(t / "work/report.pdf", Safety::caution, RemovalMethod::delete_),
         CleanupOutcome::failed("Only the Trash is allowed for this item."), true},
        {item(t / "work/report.pdf", std::nullopt, RemovalMethod::delete_),
         CleanupOutcome::failed("Only the Trash is allowed for this item."), true},
        {item(t / "work/old.log", Safety::keep, RemovalMethod::trash), CleanupOutcome::trashed(), false},
        {item(t / "work/dangling", Safety::safe, RemovalMethod::delete_), CleanupOutcome::deleted(), false},
        {item(t / "home/.cache", Safety::safe, RemovalMethod::delete_),
         CleanupOutcome::failed("A folder the system or you rely on. Only its contents can be cleaned up."),
         true},
        {item("/etc/hostname", Safety::safe, RemovalMethod::delete_),
         CleanupOutcome::failed("Part of the operating system, protected by the system."), true},
    };
    // Items keep the order of the cases, so one index serves cases, results, progress calls and
    // log lines alike.
    std::vector<CleanupItem> items;
    for (const Case& c : cases)
        items.push_back(c.item);
    std::vector<CleanupResult> progress;
    std::vector<CleanupResult> results =
        bench.cleaner().remove(items, [&](const CleanupResult& r) { progress.push_back(r); });

    ASSERT_EQ(results.size(), std::size(cases));
    EXPECT_EQ(progress, results);
    std::vector<std::string> lines = bench.logLines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(results[i].item, c.item);
        EXPECT_EQ(results[i].outcome, c.outcome) << c.item.path << ": " << results[i].outcome.reason();
        EXPECT_EQ(exists(c.item.path), c.existsAfter) << c.item.path;
        // The tabs on both sides make this match the whole path column, not a longer path that
        // merely contains it.
        EXPECT_TRUE(lines[i].find("\t" + c.item.path + "\t") != std::string::npos) << lines[i];
    }
    EXPECT_EQ(readFile(t / "work/report.pdf"), "keep me");
    // The / binds tighter than the +, so the rest of the line is joined to the temporary folder
    // together with the path, which still gives the wanted text.
    EXPECT_EQ(lines[0], "delete\t2 kB\t" + t / "work/missing\tfailed: It no longer exists.");
    EXPECT_TRUE(exists(t / "data/Trash/files/old.log"));
}

TEST(Cleaner, StopsBeforeTheNextItemWhenCancelled) {
    Bench bench;
    std::vector<CleanupItem> items;
    for (int i = 0; i < 5; ++i) {
        writeFile(bench.temp / "work/" + std::to_string(i));
        items.push_back(item(bench.temp / "work/" + std::to_string(i), Safety::safe, RemovalMethod::delete_));
    }
    auto cancel = std::make_shared<CancelToken>();
    int seen = 0;
    // The cancel arrives while the third item is handled.
    std::vector<CleanupResult> results = bench.cleaner().remove(
        items,
        [&](const CleanupResult&) {
            // The token is set in the progress call for the third item, file "2". That item still
            // counts, and the fourth is not begun: three results, three log lines, and files "3"
            // and "4" left in place.
            if (++seen == 3) cancel->cancel();
        },
        cancel);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(exists(bench.temp / "work/2"));
    EXPECT_TRUE(exists(bench.temp / "work/3"));
    EXPECT_TRUE(exists(bench.temp / "work/4"));
    EXPECT_EQ(bench.logLines().size(), 3u);
}

TEST(Cleaner, APermissionFailureNeedsTheAdministrator) {
    Bench bench;
    const TempDir& t = bench.temp;
    ::chmod(t.path().c_str(), 0755);
    writeFile(t / "locked/cache/a");
    // Both files have to exist before the folder becomes read-only, as nothing can be added to it
    // afterwards.
    writeFile(t / "locked/b");
    ::chmod((t / "locked").c_str(), 0555);
    ::mkdir((t / "data").c_str(), 0777);
    ::mkdir((t / "state").c_str(), 0777);

    // Root ignores permission bits, so the refusal can only be seen as an ordinary user.
    ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        Cleaner cleaner = bench.cleaner();
        // Removing or moving a name needs write permission on the folder that holds it, so the
        // mode 0555 of "locked" stops the delete and the move to the Trash alike.
        std::vector<CleanupResult> results =
            cleaner.remove({item(t / "locked/cache", Safety::regenerates, RemovalMethod::delete_),
                            item(t / "locked/b", Safety::regenerates, RemovalMethod::trash)},
                           {});
        // Collected as text because the returned message is what the test checks in the parent
        // process.
        std::string problems;
        for (const CleanupResult& r : results)
            if (r.outcome != CleanupOutcome::needsAdministrator("Permission denied"))
                problems += r.item.path + ": " + r.outcome.reason() + "; ";
        return problems;
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
    EXPECT_TRUE(exists(t / "locked/b"));
}

TEST(Cleaner, DeletesAsAdministratorOnlyWhatWasCheckedBeforeThePrompt) {
    struct Case {
        std::string name;
        std::string beforeHelper; // what happens while the password is asked for
        CleanupOutcome outcome;
        bool removed;
    };
    // 126 is the status pkexec gives when the user dismisses its dialog. The other scripts move
    // the checked objects aside instead of deleting them, so the test can still find them. In the
    // link case work/build still resolves, but to the decoy's folder of the same name.
    const Case cases[] = {
        {"success", "", CleanupOutcome::deleted(), true},
        {"prompt cancelled", "exit 126", CleanupOutcome::needsAdministrator("Cancelled."), false},
        {"parent replaced by a link", "mv \"$T/work\" \"$T/work.old\"; ln -s \"$T/decoy\" \"$T/work\"",
         CleanupOutcome::failed(folderChanged), false},
        {"parent replaced by another folder",
         "mv \"$T/work\" \"$T/work.old\"; mkdir -p \"$T/work/build\"; touch \"$T/work/build/new\"",
         CleanupOutcome::failed(folderChanged), false},
        {"item replaced", "mv \"$T/work/build\" \"$T/work/build.old\"; mkdir \"$T/work/build\"",
         CleanupOutcome::failed(folderChanged), false},
    };
    for (const Case& c : cases) {
        Bench bench;
        const TempDir& t = bench.temp;
        writeFile(t / "work/build/out.o");
        writeFile(t / "decoy/build/precious");
        // T is set in front of the case's own commands, in single quotes so that the shell takes
        // the path literally.
        Cleaner cleaner = bench.cleaner("T='" + t.path() + "'\n" + c.beforeHelper);

        // The item asks for the Trash, yet the result and the log line must say delete: as
        // administrator the method is replaced.
        CleanupResult result =
            cleaner.removeAsAdministrator(item(t / "work/build", Safety::regenerates, RemovalMethod::trash));
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.outcome.reason();
        EXPECT_EQ(result.item.method, RemovalMethod::delete_) << c.name;
        // Depending on the script, the checked file now lies in one of three places. It must be in
        // one of them unless the delete succeeded, and in none if it did.
        EXPECT_EQ(exists(t / "work/build/out.o") || exists(t / "work.old/build/out.o") ||
                      exists(t / "work/build.old/out.o"),
                  !c.removed)
            << c.name;
        EXPECT_TRUE(exists(t / "decoy/build/precious")) << c.name;
        // The folder that took the old one's place is not touched either.
        if (c.name == "parent replaced by another folder") {
            EXPECT_TRUE(exists(t / "work/build/new"));
        }
        std::vector<std::string> lines = bench.logLines();
        // Each case has its own bench, so its log holds this one attempt, also when the prompt was
        // cancelled.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_TRUE(lines[0].starts_with("delete (admin)\t2 kB\t" + t / "work/build\t")) << lines[0];
    }
}

TEST(Cleaner, AnAdministratorDeleteRefusesAnotherFolderEvenWithTheSameEntry) {
    // The new folder holds a hard link to the very file that was checked, so only the
    // folder's own identity tells the two apart.
    Bench bench;
    const TempDir& t = bench.temp;
    writeFile(t / "work/f", "data");
    // The hard link gives the new work/f the device and inode of the checked file, so comparing
    // the entry alone would let the delete through. Moving the old folder aside keeps it alive, so
    // the new one cannot get its inode number.
    Cleaner cleaner = bench.cleaner("T='" + t.path() +
                                    "'\nmv \"$T/work\" \"$T/work.old\"; mkdir \"$T/work\"; ln "
                                    "\"$T/work.old/f\" \"$T/work/f\"");
    CleanupResult result =
        cleaner.removeAsAdministrator(item(t / "work/f", Safety::safe, RemovalMethod::delete_));
    EXPECT_EQ(result.outcome, CleanupOutcome::failed(folderChanged)) << result.outcome.reason();
    EXPECT_TRUE(exists(t / "work/f"));
    EXPECT_TRUE(exists(t / "work.old/f"));
}

TEST(Cleaner, RefusesAnAdministratorDeleteBeforeAnyPrompt) {
    Bench bench;
    const TempDir& t = bench.temp;
    writeFile(t / "work/keep/file");
    ::symlink("/etc", (t / "etc-link").c_str());
    // The script makes this file as its first act, so its absence at the end proves that no prompt
    // was started.
    const std::string asked = t / "asked";
    Cleaner cleaner = bench.cleaner("touch '" + asked + "'");

    struct Case {
        CleanupItem item;
        std::string reason;
    };
    // The first item is an ordinary, existing folder refused for its safety alone. The path
    // through etc-link is judged by where its folder leads, /etc, and not by its text.
    const Case cases[] = {
        {item(t / "work/keep", Safety::keep, RemovalMethod::trash),
         "Only items that rebuild by themselves are deleted as administrator. Your user isn't allowed to "
         "move "
         "it; its owner or an administrator can remove it."},
        {item(t / "gone/x", Safety::safe, RemovalMethod::delete_), goneText},
        {item(t / "etc-link/hostname", Safety::safe, RemovalMethod::delete_),
         "Part of the operating system, protected by the system."},
        {item(t / "home", Safety::safe, RemovalMethod::delete_),
         "A folder the system or you rely on. Only its contents can be cleaned up."},
    };
    for (const Case& c : cases) {
        CleanupResult result = cleaner.removeAsAdministrator(c.item);
        EXPECT_EQ(result.outcome, CleanupOutcome::failed(c.reason)) << c.item.path;
        EXPECT_EQ(result.item.method, RemovalMethod::delete_);
    }
    EXPECT_FALSE(exists(asked));
    EXPECT_TRUE(exists(t / "work/keep/file"));
    // A refusal is logged as well, one line for each case.
    EXPECT_EQ(bench.logLines().size(), std::size(cases));
}

TEST(Cleaner, ResolvesTheFolderButNotTheItem) {
    TempDir t;
    ::mkdir((t / "real").c_str(), 0755);
    ::symlink("real", (t / "alias").c_str());
    // The item need not exist, only its folder: there is no "x" in either place.
    EXPECT_EQ(resolvedItemPath(t / "alias/x"), t / "real/x");
    // A link in last place is the item itself, so it stays as written; resolving it would turn a
    // removal of the link into one of its target.
    EXPECT_EQ(resolvedItemPath(t / "alias"), t / "alias");
    EXPECT_EQ(resolvedItemPath("/etc"), "/etc");
    // Without the folder there is nothing to resolve, and the result is empty instead of the path
    // as given.
    EXPECT_EQ(resolvedItemPath(t / "missing/x"), std::nullopt);
}

TEST(Cleaner, ALinkInTheFolderPartLeadsNoRemovalIntoAProtectedPlace) {
    // ~/.ssh is protected; ".../link/.ssh" reads as an ordinary item but leads there.
    for (RemovalMethod method : {RemovalMethod::delete_, RemovalMethod::trash}) {
        // A fresh bench for each method, so the second round does not start from folders the first
        // has changed.
        Bench bench;
        const TempDir& t = bench.temp;
        writeFile(t / "home/.ssh/id_ed25519", "secret");
        writeFile(t / "work/build/out.o");
        ::symlink((t / "home").c_str(), (t / "work/link").c_str());
        // A folder that became a link since the scan.
        ::rename((t / "work/build").c_str(), (t / "work/build.old").c_str());
        ::symlink((t / "home").c_str(), (t / "work/build").c_str());
        Cleaner cleaner = bench.cleaner();
        // Both paths lead to the same protected folder, one through a link that was there all
        // along, one through a link that took a folder's place. The Cleaner reports them as gone.
        for (const std::string& path : {t / "work/link/.ssh", t / "work/build/.ssh"}) {
            CleanupOutcome outcome = cleaner.removeItem(item(path, Safety::safe, method));
            EXPECT_EQ(outcome, CleanupOutcome::failed(goneText)) << path;
        }
        EXPECT_EQ(readFile(t / "home/.ssh/id_ed25519"), "secret");

        // The remover itself refuses it too, whoever calls it.
        const ItemRemover& remover = cleaner.remover();
        std::optional<RemovalError> error = method == RemovalMethod::delete_
                                                ? remover.deleteItem(t / "work/link/.ssh")
                                                : remover.trash(t / "work/link/.ssh");
        ASSERT_TRUE(error);
        // This is ELOOP, the code openItemFolder gives for a link in the folder part, so the
        // refusal comes from the walk and not from the guard.
        EXPECT_EQ(error->code, std::errc::too_many_symbolic_link_levels);
        EXPECT_EQ(readFile(t / "home/.ssh/id_ed25519"), "secret");
    }
}

TEST(Cleaner, AnAdministratorDeleteTakesItsIdentitiesWithoutFollowingLinks) {
    // As if a middle folder had been swapped for a link after the guard judged the path:
    // neither the remover nor the helper may follow it.
    Bench bench;
    const TempDir& t = bench.temp;
    writeFile(t / "decoy/mid/x", "precious");
    ::mkdir((t / "work").c_str(), 0755);
    ::symlink((t / "decoy").c_str(), (t / "work/link").c_str());
    // Called only to write the fake-pkexec script, which the remover built below starts; the
    // cleaner itself is dropped.
    bench.cleaner();
    SystemRemover remover(Trash(t / "data/Trash", ::getuid()),
                          Elevation{{t / "fake-pkexec"}, QUILL_ADMIN_HELPER});
    std::optional<RemovalError> error = remover.deleteAsAdministrator(t / "work/link/mid/x", "", nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, goneText);
    EXPECT_EQ(readFile(t / "decoy/mid/x"), "precious");

    // The helper given the identities of the real objects but a path through the link.
    struct stat folder {
    }, entry{};
    // These are the very objects the linked path would reach, so the identities given to the
    // helper match. Only its refusal to walk through the link can stop the delete.
    ASSERT_EQ(::stat((t / "decoy/mid").c_str(), &folder), 0);
    ASSERT_EQ(::lstat((t / "decoy/mid/x").c_str(), &entry), 0);
    LockedText output, errors;
    // The empty command list starts the helper directly, without the prompt script. Its arguments
    // are the action, then the folder's path, device and inode, then the entry's name, device and
    // inode.
    HelperRun run = runAdministratorHelper(
        Elevation{{}, QUILL_ADMIN_HELPER},
        {"delete", t / "work/link/mid", std::to_string(folder.st_dev), std::to_string(folder.st_ino), "x",
         std::to_string(entry.st_dev), std::to_string(entry.st_ino)},
        ShellCommand::processEnvironment(), [&](std::string_view text) { output.append(text); }, errors);
    EXPECT_EQ(run.status, 1);
    // A status of 1 could mean another failure; the marker in the output shows that the helper
    // refused because of the folder.
    EXPECT_NE(output.value().find(folderChangedMarker), std::string::npos) << output.value();
    EXPECT_EQ(readFile(t / "decoy/mid/x"), "precious");
}

TEST(Cleaner, RefusesAFolderThatHoldsAMountBeforeActing) {
    Bench bench;
    const TempDir& t = bench.temp;
    // The mount is made in a mount namespace of the child's own, so the rest of the system does
    // not see it.
    ChildReport report = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        writeFile(t / "work/item/a");
        ::mkdir((t / "work/item/stick").c_str(), 0755);
        if (!mountTmpfs(t / "work/item/stick")) return "cannot mount a tmpfs";
        // Written after the mount, so the photo lies on the mounted file system and not in the
        // folder underneath it.
        writeFile(t / "work/item/stick/photo.jpg", "p");
        Cleaner cleaner = bench.cleaner();
        const std::string reliedOn =
            "A folder the system or you rely on. Only its contents can be cleaned up.";
        // The guard refuses first here, so both methods give its text; the remover's own EBUSY
        // shows only when it is called directly further down.
        for (RemovalMethod method : {RemovalMethod::trash, RemovalMethod::delete_}) {
            CleanupOutcome outcome = cleaner.removeItem(item(t / "work/item", Safety::safe, method));
            if (outcome != CleanupOutcome::failed(reliedOn)) return "outcome: " + outcome.reason();
        }
        CleanupResult admin =
            cleaner.removeAsAdministrator(item(t / "work/item", Safety::safe, RemovalMethod::delete_));
        if (admin.outcome != CleanupOutcome::failed(reliedOn))
            return "administrator: " + admin.outcome.reason();
        // The Trash and the delete refuse it by themselves too.
        if (cleaner.remover().trash(t / "work/item")->code != std::errc::device_or_resource_busy)
            return "trash";
        if (cleaner.remover().deleteItem(t / "work/item")->code != std::errc::device_or_resource_busy)
            return "delete";
        // The file beside the mount is checked too: a walk that met the mount only on its way
        // would already have deleted it.
        if (!exists(t / "work/item/a") || readFile(t / "work/item/stick/photo.jpg") != "p")
            return "something of the item went";
        ::umount2((t / "work/item/stick").c_str(), MNT_DETACH);
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(Cleaner, APartDeleteSaysWhatItFreedAndStillNeedsTheAdministrator) {
    Bench bench;
    const TempDir& t = bench.temp;
    // Open to everyone, because the child that works in these folders may run as a different user.
    makeDir(t / "work", 0777);
    makeDir(t / "data", 0777);
    makeDir(t / "state", 0777);
    ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        // The parent is read-only, so the item's contents go but the item itself stays.
        const std::string build = t / "work/project/target";
        writeFile(build + "/debug/app", std::string(120000, 'x'));
        writeFile(build + "/debug/deps/lib.rlib", std::string(40000, 'y'));
        ::chmod((t / "work/project").c_str(), 0555);
        // Measured on disk before and after, so the tally the Cleaner reports is held against an
        // independent figure. The emptied folder that stays behind is not counted as freed.
        const uint64_t before = diskBytes(build);
        std::vector<CleanupResult> results =
            bench.cleaner().remove({item(build, Safety::regenerates, RemovalMethod::delete_)}, {});
        const uint64_t freed = before - diskBytes(build);
        ::chmod((t / "work/project").c_str(), 0755);
        // The folder's mode was put back before this first check, since each check may return
        // early and a read-only folder would keep its contents from being cleaned away.
        if (results.size() != 1) return "no result";
        const CleanupResult& r = results[0];
        const std::string reason = "Partly removed (" + formatBytes(freed) + " freed): Permission denied";
        if (r.outcome != CleanupOutcome::needsAdministrator(reason)) return "outcome: " + r.outcome.reason();
        // The two files hold 120000 + 40000 bytes, so a lower figure would mean that one of them
        // was not counted.
        if (r.freedBytes != freed || freed < 160000) return "freed " + std::to_string(r.freedBytes);
        std::vector<std::string> lines = bench.logLines();
        if (lines.size() != 1) return "log lines: " + std::to_string(lines.size());
        if (!lines[0].ends_with("\tneeds administrator: " + reason)) return "log: " + lines[0];
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(Cleaner, RemovesItemsWhosePathIsLongerThanTheKernelTakesWhole) {
    Bench bench;
    const TempDir& t = bench.temp;
    ::mkdir((t / "work").c_str(), 0755);
    // 30 levels of 255-byte names: about 7,700 bytes, far past PATH_MAX.
    const std::string deep = makeDeepFolders(t / "work", 30);
    ASSERT_GT(deep.size(), 7000u);
    // The chain without its last folder, which is what remains to delete once that folder has gone
    // to the Trash.
    const std::string parent = splitLastComponent(deep).first;
    for (const char* name : {"trash.bin", "delete.bin"}) {
        ItemFolder opened;
        // The last component is not opened, so "/x" is added to get a descriptor of the deepest
        // folder itself; no "x" has to exist. An error_code is false when there was no error.
        ASSERT_FALSE(openItemFolder(deep + "/x", opened));
        ::close(::openat(opened.fd.get(), name, O_WRONLY | O_CREAT, 0644));
    }
    Cleaner cleaner = bench.cleaner();
    EXPECT_EQ(cleaner.removeItem(item(deep + "/trash.bin", Safety::safe, RemovalMethod::trash)),
              CleanupOutcome::trashed());
    EXPECT_EQ(cleaner.removeItem(item(deep + "/delete.bin", Safety::safe, RemovalMethod::delete_)),
              CleanupOutcome::deleted());
    EXPECT_EQ(cleaner.removeItem(item(deep + "/missing", Safety::safe, RemovalMethod::trash)),
              CleanupOutcome::failed(goneText));
    EXPECT_EQ(resolvedItemPath(deep + "/trash.bin"), deep + "/trash.bin");
    // The deepest folder goes to the Trash before its parent is deleted, as the delete of the
    // parent would take it along.
    EXPECT_EQ(cleaner.removeItem(item(deep, Safety::safe, RemovalMethod::trash)), CleanupOutcome::trashed());
    EXPECT_EQ(cleaner.removeItem(item(parent, Safety::safe, RemovalMethod::delete_)),
              CleanupOutcome::deleted());
    cleaner.finish();
    EXPECT_TRUE(exists(t / "data/Trash/files/trash.bin"));
    // Only the first 200 characters of the folder's name are looked for, so a name that ends
    // differently in the Trash still matches.
    EXPECT_NE(readFile(t / "data/Trash/directorysizes").find(deep.substr(deep.rfind('/') + 1, 200)),
              std::string::npos);
    // What is left of the chain goes by descriptors too, which the folder's own clean-up lacks.
    EXPECT_FALSE(removeTree(t / "work"));
    EXPECT_FALSE(removeTree(t / "data/Trash/files"));
}

TEST(Cleaner, AVolumeTrashFolderOfSomeoneElseIsRefusedWithoutAnAdministratorRetry) {
    Bench bench;
    const TempDir& t = bench.temp;
    ::chmod(t.path().c_str(), 0755);
    // The name of the Trash folder for this user on a volume. It is built here, before the nested
    // child changes user, so the folder made there has this user's number in its name but another
    // owner.
    const std::string own = ".Trash-" + std::to_string(::getuid());
    struct Case {
        const char* name;
        std::function<std::string()> makeTrash; // in the volume, as another user or as a link
    };
    ChildReport report = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        ::mkdir((t / "volume").c_str(), 0755);
        // Mode 1777 lets both users create entries in the volume, while the sticky bit keeps them
        // from removing each other's.
        if (!mountTmpfs(t / "volume", "size=4m,mode=1777")) return "cannot mount a tmpfs";
        const Case cases[] = {
            {"another user's folder",
             [&] {
                 ChildReport other = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
                     // If the child is still root, the folder would not belong to anyone else and
                     // the case would prove nothing.
                     if (::getuid() == 0) return "no second user here";
                     return ::mkdir((t / ("volume/" + own)).c_str(), 0700) == 0 ? std::string()
                                                                                : "cannot make it";
                 });
                 return other.skipped ? "skip" : other.message;
             }},
            {"a link",
             [&] {
                 ::mkdir((t / "volume/elsewhere").c_str(), 0700);
                 // The link's target belongs to this user, so a check that followed the link would
                 // find the right owner; the link itself has to be refused.
                 return ::symlink("elsewhere", (t / ("volume/" + own)).c_str()) == 0 ? std::string()
                                                                                     : "cannot link";
             }},
        };
        const std::string foreign = "This volume's Trash folder belongs to someone else.";
        for (const Case& c : cases) {
            if (std::string made = c.makeTrash(); !made.empty()) {
                // Without a second user only this case is left out; the link case still runs.
                if (made == "skip") continue;
                return std::string(c.name) + ": " + made;
            }
            writeFile(t / "volume/item.bin", "x");
            CleanupOutcome outcome =
                bench.cleaner().removeItem(item(t / "volume/item.bin", Safety::safe, RemovalMethod::trash));
            // The outcome must be failed and not needsAdministrator, which would offer a retry
            // that this refusal rules out.
            if (outcome != CleanupOutcome::failed(foreign))
                return std::string(c.name) + ": " + (outcome.isRemoved() ? "removed" : outcome.reason());
            if (!exists(t / "volume/item.bin")) return std::string(c.name) + ": the item went";
            ::unlink((t / ("volume/" + own)).c_str());
            ::rmdir((t / ("volume/" + own)).c_str());
        }
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(Cleaner, ADeleteStoppedByAnImmutableFolderReportsWhatWentAlsoAsAdministrator) {
    // Not even root removes an entry of an immutable folder: the administrator delete, which
    // runs the helper as this user here, stops the same way.
    Bench bench;
    const TempDir& t = bench.temp;
    const std::string build = t / "work/node_modules";
    writeFile(build + "/left-pad/index.js", std::string(70000, 'j'));
    writeFile(build + "/.bin/tool", std::string(9000, 't'));
    // The flag is on the parent, so the contents of the item can be removed but its own name in
    // "work" cannot.
    if (!setImmutable(t / "work", true)) GTEST_SKIP() << "no immutable attribute for this user here";
    // Clears the flag however the test ends, also at a failed ASSERT. It is declared after the
    // bench and so destroyed before it, while the temporary folder still exists; with the flag
    // set, that folder could not be cleaned up.
    struct Unlock {
        std::string path;
        ~Unlock() { setImmutable(path, false); }
    } unlock{t / "work"};

    uint64_t before = diskBytes(build);
    CleanupResult first =
        bench.cleaner().remove({item(build, Safety::regenerates, RemovalMethod::delete_)}, {})[0];
    uint64_t freed = before - diskBytes(build);
    // The two files hold 79000 bytes together, so more than 70000 must have gone.
    EXPECT_GT(freed, 70000u);
    EXPECT_EQ(first.freedBytes, freed);
    EXPECT_EQ(first.outcome, CleanupOutcome::needsAdministrator("Partly removed (" + formatBytes(freed) +
                                                                " freed): Operation not permitted"));

    // An empty item that stays is no part removal.
    CleanupResult empty =
        bench.cleaner().removeAsAdministrator(item(build, Safety::regenerates, RemovalMethod::delete_));
    // The first delete left only the empty folder, so nothing is freed and the reason has no
    // "Partly removed" in front. As administrator the same error is a plain failure, since there
    // is no higher right to ask for.
    EXPECT_EQ(empty.outcome, CleanupOutcome::failed("Operation not permitted"));
    EXPECT_EQ(empty.freedBytes, 0u);

    // Possible despite the flag, which guards the entries of "work" itself and not those of the
    // folders below it.
    writeFile(build + "/again/index.js", std::string(30000, 'a'));
    before = diskBytes(build);
    CleanupResult admin =
        bench.cleaner().removeAsAdministrator(item(build, Safety::regenerates, RemovalMethod::delete_));
    freed = before - diskBytes(build);
    EXPECT_EQ(admin.outcome, CleanupOutcome::failed("Partly removed (" + formatBytes(freed) +
                                                    " freed): Operation not permitted"));
    EXPECT_EQ(admin.freedBytes, freed);
    std::vector<std::string> lines = bench.logLines();
    // Each call above used a new cleaner, but all of them append to the bench's one log; the last
    // line belongs to the second administrator delete.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].starts_with("delete (admin)\t")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("\tfailed: " + admin.outcome.reason())) << lines[2];
}
