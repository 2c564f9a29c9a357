#include "Knowledge/Matcher.h"

#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;
using testing::symlink;

const std::string home = "/home/me";

Rule rule(std::string id, std::vector<std::string> paths) {
    Rule r;
    r.id = std::move(id);
    r.title = r.id;
    r.paths = std::move(paths);
    r.safety = Safety::regenerates;
    r.summary = "s";
    return r;
}

// "path -> rule id" for every match, in node order.
std::vector<std::string> matched(const FileTree& tree, std::vector<Rule> rules) {
    Matcher matcher(tree, rules, home);
    std::vector<std::string> out;
    for (const Match& match : matcher.matches())
        out.push_back(tree.path(match.node) + " -> " + matcher.rules()[match.ruleIndex].id);
    return out;
}

using Lines = std::vector<std::string>;

TEST(Matcher, AnchorAloneMatchesTheScannedFolderOnly) {
    FileTree tree = makeTree(home + "/.cache/pip", {dir("http", {file("a", 10)})});
    EXPECT_EQ(matched(tree, {rule("pip", {"~/.cache/pip"})}), Lines{"/home/me/.cache/pip -> pip"});
    // A pattern with components never matches node 0.
    FileTree caches = makeTree(home + "/Library/Caches", {dir("A"), file("b", 1)});
    EXPECT_EQ(matched(caches, {rule("c", {"~/Library/Caches/*"})}),
              (Lines{"/home/me/Library/Caches/A -> c", "/home/me/Library/Caches/b -> c"}));
    Rule dirsOnly = rule("c", {"~/Library/Caches/*"});
    dirsOnly.kind = Rule::Kind::directory;
    EXPECT_EQ(matched(caches, {dirsOnly}), Lines{"/home/me/Library/Caches/A -> c"});
}

TEST(Matcher, StartNodesIncludeTheDataVolumeAndTheRootAnchor) {
    FileTree data = makeTree("/System/Volumes/Data",
                             {dir("Users", {dir("x", {dir("Library", {dir("Caches", {dir("a")})})})})});
    EXPECT_EQ(matched(data, {rule("c", {"/Users/x/Library/Caches/*"})}),
              Lines{"/System/Volumes/Data/Users/x/Library/Caches/a -> c"});

    // A rule anchored at "/" with "**" finds the scanned folder below it.
    FileTree projects = makeTree("/srv/work", {dir("p", {dir("target"), file("Cargo.toml", 1)})});
    EXPECT_EQ(matched(projects, {rule("t", {"/**/target"})}), Lines{"/srv/work/p/target -> t"});
    FileTree root = makeTree("/", {dir("tmp", {dir("target")})});
    EXPECT_EQ(matched(root, {rule("t", {"/**/target"})}), Lines{"/tmp/target -> t"});
    EXPECT_EQ(matched(root, {rule("r", {"/"})}), Lines{"/ -> r"});
}

TEST(Matcher, AnyDepthSearchesFoldersButNotHiddenPackagesOrLibrary) {
    FileTree tree = makeTree(
        home, {
                  dir("deps", {dir("deps")}),
                  dir("Projects", {dir("a", {dir("b", {dir("deps")})}), file("deps", 5), symlink("link")}),
                  dir(".git", {dir("deps")}),
                  dir("Tool.app", {dir("deps")}),
                  dir("Library", {dir("deps")}),
              });
    Lines expected{"/home/me/deps -> d", "/home/me/Projects/a/b/deps -> d"};
    EXPECT_EQ(matched(tree, {rule("d", {"~/**/deps"})}), expected);

    // Scanned below the anchor: the search starts at node 0.
    FileTree projects =
        makeTree(home + "/Projects", {dir("a", {dir("deps")}), dir(".hidden", {dir("deps")})});
    EXPECT_EQ(matched(projects, {rule("d", {"~/**/deps"})}), Lines{"/home/me/Projects/a/deps -> d"});

    // Scanned at the Library folder: the start is searched even though it is Library.
    FileTree library = makeTree(home + "/Library", {dir("x", {dir("deps")})});
    EXPECT_EQ(matched(library, {rule("d", {"~/**/deps"})}), Lines{"/home/me/Library/x/deps -> d"});
}

TEST(Matcher, RemovedNodesAreNotMatched) {
    FileTree tree =
        makeTree(home, {dir("a", {dir("deps"), dir("x", {dir("deps")})}), dir("b", {dir("deps")})});
    tree.markRemoved(*tree.nodeForPath(home + "/a/deps"));
    tree.markRemoved(*tree.nodeForPath(home + "/b"));
    EXPECT_EQ(matched(tree, {rule("d", {"~/**/deps"})}), Lines{"/home/me/a/x/deps -> d"});
    EXPECT_EQ(matched(tree, {rule("d", {"~/*/deps"})}), Lines{});
}

TEST(Matcher, SiblingConditions) {
    FileTree tree = makeTree("/a", {
                                       dir("x", {dir("b", {dir("y", {dir("b"), file("marker.json", 1)})})}),
                                       dir("p", {dir("obj"), file("My App.proj", 1)}),
                                       dir("q", {dir("obj"), file(".proj", 1)}),
                                       dir("r", {dir("obj"), file("App.proj.bak", 1)}),
                                   });
    Rule b = rule("b", {"/a/**/b"});
    b.requiresSibling = {{"marker.json"}};
    // The outer b lacks the sibling, so the search goes on inside it.
    EXPECT_EQ(matched(tree, {b}), Lines{"/a/x/b/y/b -> b"});

    Rule obj = rule("obj", {"/a/*/obj"});
    obj.requiresSibling = {{"*.proj"}};
    EXPECT_EQ(matched(tree, {obj}), (Lines{"/a/p/obj -> obj", "/a/q/obj -> obj"}));

    Rule self = rule("self", {"/a/*"});
    self.requiresSibling = {{"p"}}; // a name that fits the node itself counts
    EXPECT_EQ(matched(tree, {self}).size(), 4u);

    // A marker inside a sibling folder: every name of the path must exist below the parent.
    FileTree marked =
        makeTree("/m", {
                           dir("restored", {dir("bin"), dir("obj", {file("project.assets.json", 1)})}),
                           dir("bare", {dir("bin"), dir("obj", {file("other.json", 1)})}),
                           dir("flat", {dir("bin"), file("project.assets.json", 1)}),
                       });
    Rule bin = rule("bin", {"/m/*/bin"});
    bin.requiresSibling = {{"obj/project.assets.json"}};
    EXPECT_EQ(matched(marked, {bin}), Lines{"/m/restored/bin -> bin"});

    FileTree rootOnly = makeTree("/a", {file("marker.json", 1)});
    Rule root = rule("root", {"/a"});
    root.requiresSibling = {{"*"}};
    EXPECT_TRUE(matched(rootOnly, {root}).empty());
}

TEST(Matcher, KindsAndLinks) {
    FileTree tree = makeTree("/a", {dir("cache", {file("x", 1)}), file("cache.db", 1), symlink("cachelink")});
    Rule files = rule("f", {"/a/cache*"});
    files.kind = Rule::Kind::file;
    EXPECT_EQ(matched(tree, {files}), Lines{"/a/cache.db -> f"});
    Rule dirs = rule("d", {"/a/cache*"});
    dirs.kind = Rule::Kind::directory;
    EXPECT_EQ(matched(tree, {dirs}), Lines{"/a/cache -> d"});
    EXPECT_EQ(matched(tree, {rule("any", {"/a/cachelink"})}), Lines{"/a/cachelink -> any"});
    EXPECT_TRUE(matched(tree, {rule("below", {"/a/cachelink/*"})}).empty());
    EXPECT_TRUE(matched(makeTree("/a", {symlink("deps")}), {rule("d", {"/a/**/deps"})}).empty());
}

TEST(Matcher, LongestPatternTextWinsAndTiesGoToTheEarlierRule) {
    FileTree tree = makeTree(home + "/.cache", {dir("pip"), dir("yarn")});
    // "~/.cache/pip" (12) beats "~/.cache/*" (10); the catch-all keeps yarn.
    EXPECT_EQ(matched(tree, {rule("all", {"~/.cache/*"}), rule("pip", {"~/.cache/pip"})}),
              (Lines{"/home/me/.cache/pip -> pip", "/home/me/.cache/yarn -> all"}));
    // Equal lengths: the earlier rule wins, and the loser has no match on that node at all.
    EXPECT_EQ(matched(tree, {rule("first", {"~/.cache/pi*"}), rule("second", {"~/.cache/*ip"})}),
              Lines{"/home/me/.cache/pip -> first"});
    EXPECT_EQ(matched(tree, {rule("second", {"~/.cache/*ip"}), rule("first", {"~/.cache/pi*"})}),
              Lines{"/home/me/.cache/pip -> second"});
    // Length counts what the user sees: "/x/é*" is 5 characters in 6 bytes and loses to "/x/*b*".
    FileTree accented = makeTree("/x", {dir("éb")});
    EXPECT_EQ(matched(accented, {rule("bytes", {"/x/é*"}), rule("graphemes", {"/x/*b*"})}),
              Lines{"/x/éb -> graphemes"});
}

TEST(Matcher, CapturesAndVersionGroups) {
    FileTree tree = makeTree(
        "/opt/tools", {dir("tool-1.2.3"), dir("d", {dir("cache")}), dir("r", {dir("one", {dir("two")})})});
    Matcher matcher(tree,
                    {rule("v", {"/opt/tools/tool-{version}"}), rule("c", {"/opt/tools/*/cache"}),
                     rule("same", {"/opt/tools/r/{a}/{a}"}), rule("anchor", {"/opt/tools"})},
                    home);
    auto matches = matcher.matches();
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0].versionGroup, ""); // a pattern without components
    EXPECT_EQ(matches[1].captures, (Captures{{"version", "1.2.3"}}));
    EXPECT_EQ(matches[1].versionGroup, "tool-#");
    EXPECT_EQ(matches[2].versionGroup, "cache");
    EXPECT_EQ(matches[3].captures, (Captures{{"a", "two"}})); // the deeper value wins
}

TEST(Matcher, FirstInvalidPathFailsConstruction) {
    FileTree tree = makeTree("/a", {});
    try {
        Matcher matcher(tree, {rule("a", {"~/x"}), rule("b", {}), rule("c", {"Library/Caches", "/a/**"})},
                        home);
        FAIL();
    } catch (const PathPattern::Invalid& invalid) {
        EXPECT_EQ(invalid.pattern, "Library/Caches");
        EXPECT_EQ(invalid.reason, "must start with / or ~/");
    }
    EXPECT_TRUE(Matcher(tree, {rule("empty", {})}, home).matches().empty());
}

} // namespace
} // namespace quill
