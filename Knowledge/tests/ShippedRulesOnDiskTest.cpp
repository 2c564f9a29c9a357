// The shipped rules against what real tools leave on disk, and their commands run for real.
#include "Cleanup/CleanupGuard.h"
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/Matcher.h"
#include "Knowledge/ShellQuote.h"
#include "ProbeFixtures.h"
#include "ScanCore/DiskScanner.h"
#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::TemporaryFolder;

const Rule& shippedRule(const std::vector<Rule>& rules, const std::string& id) {
    for (const Rule& rule : rules)
        if (rule.id == id) return rule;
    throw std::runtime_error("no rule " + id);
}

int run(const std::string& commandLine) {
    return std::system(commandLine.c_str());
}

bool hasTool(const std::string& name) {
    return run("command -v " + name + " >/dev/null 2>&1") == 0;
}

// What a command line prints, standard error included, and its exit status.
std::pair<std::string, int> output(const std::string& commandLine) {
    std::string text;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return {"", -1};
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    int status = ::pclose(pipe);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Tools that keep per-user state in the home (Yarn, the Trash) are run as a user who is not
// root: as root they write elsewhere, and root passes every permission check.
std::string asUser(const std::string& commandLine) {
    if (::getuid() != 0) return commandLine;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + commandLine;
}

void giveToUser(const std::string& path) {
    if (::getuid() == 0) run("chown -R 65534:65534 " + shellQuote(path));
}

// The rules that win the nodes below `home`, by path.
std::map<std::string, std::string> winners(const std::string& home) {
    DiskScanner scanner(home);
    FileTree tree = scanner.scan();
    Matcher matcher(tree, KnowledgeBase::resourceRules(), home);
    std::map<std::string, std::string> matched;
    for (const Match& match : matcher.matches())
        matched[tree.path(match.node)] = matcher.rules()[match.ruleIndex].id;
    return matched;
}

struct Analysis {
    FileTree tree;
    KnowledgeReport report;
};

Analysis analyse(const std::string& home) {
    DiskScanner scanner(home);
    FileTree tree = scanner.scan();
    auto runner = std::make_shared<testing::FixtureRunner>();
    KnowledgeEnvironment environment(home, "/nonexistent-sdk", std::chrono::system_clock::now(), runner);
    KnowledgeReport report = KnowledgeBase::analyze(tree, KnowledgeBase::resourceRules(), environment, 0, {});
    return {std::move(tree), std::move(report)};
}

// The safety of the recommendation that shows `path`, if one does.
std::optional<Safety> recommendedSafety(const Analysis& analysis, const std::string& path) {
    auto node = analysis.tree.nodeForPath(path);
    if (!node) return std::nullopt;
    for (const Recommendation& recommendation : analysis.report.recommendations())
        for (const Finding& item : recommendation.items)
            if (item.node == *node) return recommendation.safety;
    return std::nullopt;
}

TEST(ShippedRulesOnDisk, BuildOutputsOfRealToolsAreRecognised) {
    if (!hasTool("cmake") || !hasTool("python3")) GTEST_SKIP() << "cmake or python3 missing";
    TemporaryFolder home;
    home.write("native/CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(demo NONE)\n");
    home.write("native/docs/build/index.txt", "hand-written, not a build folder");
    home.write("py/app/module.py", "VALUE = 1\n");
    ASSERT_EQ(run("cmake -S " + shellQuote(home / "native") + " -B " + shellQuote(home / "native/build") +
                  " >/dev/null"),
              0);
    ASSERT_EQ(run("python3 -m compileall -q " + shellQuote(home / "py") + " >/dev/null"), 0);

    EXPECT_EQ(winners(home.path()),
              (std::map<std::string, std::string>{{home / "native/build", "cpp.cmake-build"},
                                                  {home / "py/app/__pycache__", "py.bytecode"}}));
}

TEST(ShippedRulesOnDisk, TrashCommandEmptiesOnlyTheHomeTrash) {
    const std::vector<Rule> rules = KnowledgeBase::resourceRules();
    const Rule& trash = shippedRule(rules, "sys.trash");
    ASSERT_TRUE(trash.commands && trash.commands->size() == 1);
    const Rule::Command& command = trash.commands->front();
    EXPECT_TRUE(command.isRunnable());
    TemporaryFolder home;
    home.write(".local/share/Trash/files/report.txt", "old");
    home.write(".local/share/Trash/files/.hidden/inner", "old");
    home.write(".local/share/Trash/info/report.txt.trashinfo", "[Trash Info]\n");
    home.write(".local/share/Trash/directorysizes", "1 2 .hidden\n");
    home.write("Documents/keep.txt", "mine");
    home.write("volume/.Trash-1000/files/other.txt", "another volume's trash");

    const std::string env = "HOME=" + shellQuote(home.path()) + " /bin/bash -c ";
    ASSERT_TRUE(command.preview);
    EXPECT_EQ(run(env + shellQuote(*command.preview) + " >/dev/null"), 0);
    EXPECT_TRUE(testing::exists(home / ".local/share/Trash/files/report.txt")); // a preview changes nothing
    EXPECT_EQ(run(env + shellQuote(command.command)), 0);
    EXPECT_FALSE(testing::exists(home / ".local/share/Trash/files/report.txt"));
    EXPECT_FALSE(testing::exists(home / ".local/share/Trash/files/.hidden"));
    EXPECT_FALSE(testing::exists(home / ".local/share/Trash/info/report.txt.trashinfo"));
    EXPECT_FALSE(testing::exists(home / ".local/share/Trash/directorysizes"));
    for (const char* kept : {".local/share/Trash/files", ".local/share/Trash/info", "Documents/keep.txt",
                             "volume/.Trash-1000/files/other.txt"})
        EXPECT_TRUE(testing::exists(home / kept)) << kept;
}

// CMake presets put their builds in build/<preset> and out/build/<preset>; Meson builds in the
// folder given to meson setup. A folder that only looks like a build folder is left alone.
TEST(ShippedRulesOnDisk, PresetAndMesonBuildFoldersAreRecognised) {
    const bool cmake = hasTool("cmake"), meson = hasTool("meson");
    if (!cmake && !meson) GTEST_SKIP() << "cmake and meson missing";
    TemporaryFolder home;
    std::map<std::string, std::string> expected;
    if (cmake) {
        home.write("presets/CMakeLists.txt", "cmake_minimum_required(VERSION 3.21)\nproject(demo NONE)\n");
        home.write("presets/CMakePresets.json",
                   R"({"version": 3, "configurePresets": [
                         {"name": "debug", "binaryDir": "${sourceDir}/build/${presetName}"},
                         {"name": "x64-debug", "binaryDir": "${sourceDir}/out/build/${presetName}"}]})");
        for (const char* preset : {"debug", "x64-debug"})
            ASSERT_EQ(
                run("cd " + shellQuote(home / "presets") + " && cmake --preset " + preset + " >/dev/null"),
                0);
        ASSERT_TRUE(testing::exists(home / "presets/build/debug/CMakeCache.txt"));
        ASSERT_TRUE(testing::exists(home / "presets/out/build/x64-debug/CMakeCache.txt"));
        home.write("plain/CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(demo NONE)\n");
        home.write("plain/build/scripts/release.sh", "hand-written, beside CMakeLists.txt but no presets");
        expected[home / "presets/build"] = "cpp.cmake-preset-builds";
        expected[home / "presets/out"] = "cpp.cmake-preset-builds";
    }
    if (meson) {
        home.write("mes/meson.build", "project('demo')\n");
        home.write("mes/build/notes.txt", "hand-written, beside meson.build but never set up");
        ASSERT_EQ(run("cd " + shellQuote(home / "mes") + " && meson setup builddir >/dev/null"), 0);
        home.write("mes2/meson.build", "project('demo')\n");
        ASSERT_EQ(run("cd " + shellQuote(home / "mes2") + " && meson setup build >/dev/null"), 0);
        expected[home / "mes/builddir"] = "cpp.meson-builddir";
        expected[home / "mes2/build"] = "cpp.meson-build";
    }
    EXPECT_EQ(winners(home.path()), expected);
    if (!cmake || !meson) GTEST_SKIP() << (cmake ? "meson" : "cmake") << " missing: only the other was tried";
}

// Programs that cabal install put in ~/.cabal/bin are links into the store: removing the
// store breaks them, so it is never offered as something that comes back by itself.
TEST(ShippedRulesOnDisk, CabalStoreOfInstalledProgramsIsNotOfferedAsRegenerating) {
    if (!hasTool("cabal") || !hasTool("ghc")) GTEST_SKIP() << "cabal or ghc missing";
    TemporaryFolder home;
    // No package repository: the package needs only base, which comes with the compiler.
    home.write(".cabal/config", "jobs: 1\n");
    home.write("hello/hello.cabal", "cabal-version: 2.4\nname: hello\nversion: 0.1.0\nbuild-type: Simple\n"
                                    "executable hello\n  main-is: Main.hs\n  build-depends: base\n"
                                    "  default-language: Haskell2010\n");
    home.write("hello/Main.hs", "main = putStrLn \"hello\"\n");
    const std::string env = "cd " + shellQuote(home / "hello") + " && env -u CABAL_DIR -u XDG_CONFIG_HOME " +
                            "-u XDG_CACHE_HOME -u XDG_STATE_HOME HOME=" + shellQuote(home.path()) + " ";
    ASSERT_EQ(run(env + "cabal install --install-method=symlink --installdir=" +
                  shellQuote(home / ".cabal/bin") + " >/dev/null 2>&1"),
              0);
    EXPECT_EQ(output(shellQuote(home / ".cabal/bin/hello")), (std::pair<std::string, int>{"hello\n", 0}));
    // The index a cabal update downloads, which cannot run offline.
    home.write(".cabal/packages/hackage.haskell.org/01-index.tar", std::string(8192, 'i'));

    Analysis analysis = analyse(home.path());
    EXPECT_EQ(recommendedSafety(analysis, home / ".cabal/store"), Safety::caution);
    EXPECT_EQ(recommendedSafety(analysis, home / ".cabal/packages"), Safety::regenerates);

    // What the advice warns of.
    std::filesystem::remove_all(home / ".cabal/store");
    EXPECT_EQ(output(shellQuote(home / ".cabal/bin/hello")).second, 127);
}

// Yarn 1's cache comes back by itself; the shared cache of Yarn 2 and later is what
// Plug'n'Play projects run from. Debian calls Yarn 1 yarnpkg, and its /usr/bin/yarn may be
// another program, so the cache command runs yarn only when it says it is a Yarn.
TEST(ShippedRulesOnDisk, YarnCachesAreToldApartAndTheCommandFindsYarn) {
    TemporaryFolder home;
    const std::vector<Rule> rules = KnowledgeBase::resourceRules();
    const Rule& yarn = shippedRule(rules, "js.yarn-cache");
    ASSERT_TRUE(yarn.commands && yarn.commands->size() == 1);
    const std::string command = yarn.commands->front().command;
    // Debian's yarnpkg finds its modules only there when Node.js comes from elsewhere.
    const std::string nodePath = "NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs ";
    const bool realYarn = hasTool("yarnpkg") && run(nodePath + "yarnpkg --version >/dev/null 2>&1") == 0;
    if (realYarn) {
        home.write("dep/package.json", R"({"name": "dep", "version": "1.0.0"})");
        home.write(
            "app/package.json",
            R"({"name": "app", "version": "1.0.0", "dependencies": {"dep": "file:../dep-1.0.0.tgz"}})");
        ASSERT_EQ(run("tar -czf " + shellQuote(home / "dep-1.0.0.tgz") + " -C " + shellQuote(home / "dep") +
                      " --transform " + shellQuote("s,^\\.,package,") + " ."),
                  0);
        giveToUser(home.path());
        const std::string env = "cd " + shellQuote(home / "app") +
                                " && env -u XDG_CACHE_HOME HOME=" + shellQuote(home.path()) + " " + nodePath;
        ASSERT_EQ(run(env + asUser("yarnpkg install --non-interactive --no-progress >/dev/null 2>&1")), 0);
        ASSERT_TRUE(testing::exists(home / ".cache/yarn/v6"));
    } else {
        home.write(".cache/yarn/v6/npm-dep-1.0.0-0000/node_modules/dep/package.json", std::string(8192, 'y'));
    }
    // Yarn 2 and later are not packaged for Debian: their cache as they lay it out.
    home.write(".yarn/berry/cache/dep-npm-1.0.0-0123456789-10c0.zip", std::string(8192, 'z'));

    Analysis analysis = analyse(home.path());
    EXPECT_EQ(recommendedSafety(analysis, home / ".cache/yarn"), Safety::regenerates);
    EXPECT_EQ(recommendedSafety(analysis, home / ".yarn/berry/cache"), Safety::caution);

    // The command with a yarn that is not Yarn, and with one that is.
    const std::string fakeBin = home.makeFolder("yarn-only");
    home.write("yarn-only/yarn", "#!/bin/sh\necho \"$@\"\n");
    home.write("yarn-only/grep", "#!/bin/sh\nexec /usr/bin/grep \"$@\"\n");
    ::chmod((home / "yarn-only/yarn").c_str(), 0755);
    ::chmod((home / "yarn-only/grep").c_str(), 0755);
    EXPECT_EQ(output("PATH=" + shellQuote(fakeBin) + " /bin/bash -c " + shellQuote(command)),
              (std::pair<std::string, int>{"Yarn is not installed.\n", 127}));
    home.write("yarn-only/yarn",
               "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 4.1.0; else echo yarn \"$@\"; fi\n");
    ::chmod((home / "yarn-only/yarn").c_str(), 0755);
    EXPECT_EQ(output("PATH=" + shellQuote(fakeBin) + " /bin/bash -c " + shellQuote(command)),
              (std::pair<std::string, int>{"yarn cache clean\n", 0}));
    if (realYarn) {
        const std::string env = "env -u XDG_CACHE_HOME HOME=" + shellQuote(home.path()) + " " + nodePath;
        EXPECT_EQ(run(env + asUser("/bin/bash -c " + shellQuote(command) + " >/dev/null 2>&1")), 0);
        std::error_code ignored;
        EXPECT_TRUE(std::filesystem::is_empty(home / ".cache/yarn/v6", ignored) ||
                    !testing::exists(home / ".cache/yarn/v6"));
    }
}

// Deleting a toolchain's documentation by hand leaves rustup's record of it behind: the folder
// is refused as an item, and its recommendation offers rustup's own command instead.
TEST(ShippedRulesOnDisk, RustDocumentationIsRefusedAsAnItemWhileItsCommandIsOffered) {
    TemporaryFolder home;
    const std::string toolchain = "stable-x86_64-unknown-linux-gnu";
    const std::string docs = home / (".rustup/toolchains/" + toolchain + "/share/doc/rust/html");
    home.write(".rustup/toolchains/" + toolchain + "/share/doc/rust/html/std/index.html",
               std::string(8192, 'd'));
    home.write(".rustup/toolchains/" + toolchain + "/lib/rustlib/components", "rustc\nrust-docs\n");

    Analysis analysis = analyse(home.path());
    EXPECT_EQ(recommendedSafety(analysis, docs), Safety::caution);
    auto node = analysis.tree.nodeForPath(docs);
    ASSERT_TRUE(node);
    auto finding = analysis.report.finding(*node);
    ASSERT_TRUE(finding);
    ASSERT_EQ(finding->commands().size(), 1u);
    EXPECT_EQ(finding->commands().front().command,
              "rustup component remove rust-docs --toolchain " + toolchain);

    CleanupGuard guard(home.path(), CleanupGuard::Places{});
    EXPECT_TRUE(guard.reasonForNode(*node, analysis.tree));
    EXPECT_TRUE(guard.reason(docs + "/std/index.html"));
    EXPECT_FALSE(guard.reason(home / (".rustup/toolchains/" + toolchain)));
}

// A trashed Go module folder is read-only. Emptying the Trash as its owner removes it; what
// the user may not remove stays, with its information, so the Trash still lists it.
TEST(ShippedRulesOnDisk, TrashCommandLeavesATrashThatClientsList) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    if (!hasTool("gio") || !hasTool("dbus-run-session")) GTEST_SKIP() << "gio or dbus-run-session missing";
    const std::vector<Rule> rules = KnowledgeBase::resourceRules();
    const Rule& trash = shippedRule(rules, "sys.trash");
    ASSERT_TRUE(trash.commands && trash.commands->size() == 1);
    TemporaryFolder home;
    const std::string t = home / ".local/share/Trash";
    auto trashed = [&](const std::string& name) {
        home.write(".local/share/Trash/info/" + name + ".trashinfo",
                   "[Trash Info]\nPath=/tmp/" + name + "\nDeletionDate=2024-01-02T03:04:05\n");
    };
    home.write(".local/share/Trash/files/gomod/golang.org/x/mod@v0.14.0/go.mod", "module golang.org/x/mod\n");
    home.write(".local/share/Trash/files/gomod/golang.org/x/mod@v0.14.0/zip/zip.go", "package zip\n");
    home.write(".local/share/Trash/files/.hidden-note", "old");
    home.write(".local/share/Trash/files/foreign/kept.txt", "another user's");
    for (const char* name : {"gomod", ".hidden-note", "foreign"})
        trashed(name);
    giveToUser(home.path());
    run("chmod -R a-w " + shellQuote(t + "/files/gomod"));
    run("chown -R 0:0 " + shellQuote(t + "/files/foreign"));

    const std::string env = "env -u XDG_DATA_HOME HOME=" + shellQuote(home.path()) + " ";
    auto [text, status] = output(env + asUser("/bin/bash -c " + shellQuote(trash.commands->front().command)));
    EXPECT_EQ(status, 1) << text; // something stayed
    EXPECT_FALSE(testing::exists(t + "/files/gomod"));
    EXPECT_FALSE(testing::exists(t + "/info/gomod.trashinfo"));
    EXPECT_FALSE(testing::exists(t + "/files/.hidden-note"));
    EXPECT_FALSE(testing::exists(t + "/info/.hidden-note.trashinfo"));
    EXPECT_TRUE(testing::exists(t + "/files/foreign/kept.txt"));
    EXPECT_TRUE(testing::exists(t + "/info/foreign.trashinfo"));

    // Every entry left has its information, and a Trash client lists each with its place.
    auto [listed, listStatus] =
        output(env + "XDG_DATA_HOME=" + shellQuote(home / ".local/share") + " " +
               asUser("/bin/bash -c " + shellQuote("dbus-run-session -- gio trash --list 2>/dev/null")));
    EXPECT_EQ(listStatus, 0) << listed;
    EXPECT_EQ(listed, "trash:///foreign\t/tmp/foreign\n");
}

// Folders in the cache folder that hold data are never offered as a cache, however old; an
// unknown folder there is offered for a look, not as something that comes back by itself.
TEST(ShippedRulesOnDisk, NonCachesInTheCacheFolderAreNeverRecommendedAsRegenerating) {
    const std::string h = "/home/me";
    const uint64_t big = 50'000'000;
    FileTree tree =
        testing::makeTree(h, {dir(".cache", {dir("obexd", {file("photo.jpg", big)}),
                                             dir("kioexec", {dir("krun", {file("a.odt", big)})}),
                                             dir("ibus", {dir("libpinyin", {file("user.db", big)})}),
                                             dir("unknown-tool", {file("blob", big)})})});
    auto runner = std::make_shared<testing::FixtureRunner>();
    KnowledgeEnvironment environment(h, "/nonexistent-sdk", std::chrono::system_clock::now(), runner);
    KnowledgeReport report = KnowledgeBase::analyze(tree, KnowledgeBase::resourceRules(), environment, 0, {});
    std::map<std::string, Safety> recommended;
    for (const Recommendation& recommendation : report.recommendations())
        for (const Finding& item : recommendation.items)
            recommended[tree.path(item.node)] = recommendation.safety;
    EXPECT_EQ(recommended, (std::map<std::string, Safety>{{h + "/.cache/unknown-tool", Safety::caution}}));
    for (const char* name : {"obexd", "kioexec", "ibus"}) {
        auto finding = report.finding(*tree.nodeForPath(h + "/.cache/" + name));
        ASSERT_TRUE(finding) << name;
        EXPECT_TRUE(finding->rule.safety == Safety::caution || finding->rule.safety == Safety::keep) << name;
    }
}

} // namespace
} // namespace quill
