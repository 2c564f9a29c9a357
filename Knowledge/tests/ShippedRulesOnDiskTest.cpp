// The shipped rules against what real tools leave on disk, and their commands run for real.
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/Matcher.h"
#include "Knowledge/ShellQuote.h"
#include "ProbeFixtures.h"
#include "ScanCore/DiskScanner.h"
#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>
#include <map>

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

    DiskScanner scanner(home.path());
    FileTree tree = scanner.scan();
    Matcher matcher(tree, KnowledgeBase::resourceRules(), home.path());
    std::map<std::string, std::string> matched;
    for (const Match& match : matcher.matches())
        matched[tree.path(match.node)] = matcher.rules()[match.ruleIndex].id;
    EXPECT_EQ(matched, (std::map<std::string, std::string>{{home / "native/build", "cpp.cmake-build"},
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
