/*
 * Checks how rule matches become recommendations, first through KnowledgeBase::group alone, then
 * through the full analyze, and last how rule files are loaded. The group tests build findings by
 * hand over a small in-memory tree, so sizes, issues and captures are known exactly and no
 * detector takes part. The analysis tests share a fixture whose recording runner shows whether any
 * command was started, and whose environment fixes the home folder and the current time. Results
 * are compared as ordered lists of ids or nodes, so nearly every expectation also pins the sort
 * order.
 */
#include "Knowledge/KnowledgeBase.h"

#include "Knowledge/PathPattern.h"
#include "Knowledge/SpaceReport.h"
#include "ProbeFixtures.h"
#include "ScanCore/testing/TestTree.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quill {
namespace {

using quill::testing::dir;
using quill::testing::file;
using quill::testing::FixtureRunner;
using quill::testing::makeTree;
using quill::testing::TemporaryFolder;

// A fixed midnight in UTC instead of the real clock, so ages computed from it come out the same on
// every run. nowSeconds is the same instant in the unit the tree's file times use.
const Date now = std::chrono::sys_days(std::chrono::year(2024) / 6 / 15);
const int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();

// The defaults make a finding without issues eligible for a recommendation called "rule:" plus the
// id. Tests that call group directly need no paths, because their findings are already matched.
Rule rule(std::string id, Safety safety = Safety::regenerates,
          std::optional<Rule::Suggestion> suggest = Rule::Suggestion::always) {
    Rule r;
    r.id = std::move(id);
    // Reads r.id and not the parameter, which has been moved from by now.
    r.title = "Title of " + r.id;
    r.summary = "Summary of " + r.id;
    r.safety = safety;
    r.suggest = suggest;
    return r;
}

// The group title is what ends up in the recommendation id, as "issue:" plus the title. Without a
// reason, the group has to take its text from the rule.
Issue issue(std::string groupTitle, std::optional<std::string> reason = std::nullopt) {
    return {Issue::Kind::unused, "message", std::move(groupTitle), std::move(reason)};
}

// Builds what matching would deliver. The size comes from the tree, so /r/outer counts 300 with
// everything below it, and an expected total can be worked out from the sizes in sampleTree.
Finding finding(const FileTree& tree, const std::string& path, Rule r, std::vector<Issue> issues = {},
                Captures captures = {}) {
    Finding f;
    f.node = tree.nodeForPath(path).value();
    f.rule = std::move(r);
    f.issues = std::move(issues);
    f.captures = std::move(captures);
    f.size = tree.allocatedSize(f.node);
    return f;
}

// Keeps the order of the input, so comparing the result checks sorting as well as membership.
std::vector<std::string> ids(const std::vector<Recommendation>& recommendations) {
    std::vector<std::string> result;
    for (const auto& recommendation : recommendations)
        result.push_back(recommendation.id);
    return result;
}

std::vector<NodeId> nodes(const std::vector<Finding>& findings) {
    std::vector<NodeId> result;
    for (const auto& f : findings)
        result.push_back(f.node);
    return result;
}

// /r/outer (300: inner 100, other 200), /r/a (50), /r/b (50), /r/big (1000), /r/empty (0)
FileTree sampleTree() {
    // The equal sizes of a and b provide a tie for the ordering tests, and the empty folder
    // provides a finding of size zero.
    return makeTree("/r", {dir("outer", {dir("inner", {file("x", 100)}), file("other", 200)}),
                           dir("a", {file("x", 50)}), dir("b", {file("x", 50)}),
                           dir("big", {file("x", 1000)}), dir("empty")});
}

TEST(KnowledgeBaseGroup, CandidatesOutermostFirst) {
    FileTree tree = sampleTree();
    std::vector<Finding> findings{
        finding(tree, "/r/outer", rule("outer")),
        finding(tree, "/r/outer/inner", rule("inner")),
        finding(tree, "/r/a", rule("kept", Safety::keep)),                // keep: never grouped
        finding(tree, "/r/b", rule("quiet", Safety::safe, std::nullopt)), // no issue, suggest absent
        finding(tree, "/r/big", rule("issues", Safety::safe, Rule::Suggestion::issues)), // no issue
        finding(tree, "/r/empty", rule("empty")),                                        // size 0
    };
    // With a minimum of 0 the empty folder still gets no recommendation, so a size of zero is
    // ruled out separately from the minimum.
    auto grouping = KnowledgeBase::group(findings, tree, 0, {});
    EXPECT_EQ(ids(grouping.recommendations), (std::vector<std::string>{"rule:outer"}));

    // The outer one below the minimum still keeps the inner one out of everything.
    grouping = KnowledgeBase::group(findings, tree, 301, {});
    EXPECT_TRUE(grouping.recommendations.empty());
    // Being too small is not the same as being hidden: a group of 300 under a minimum of 301
    // appears in neither list.
    EXPECT_TRUE(grouping.hiddenItems.empty());

    // The outer one hidden by path: the inner one is listed nowhere.
    HiddenSuggestions hidden;
    hidden.paths = {"/r/outer"};
    grouping = KnowledgeBase::group(findings, tree, 0, hidden);
    EXPECT_TRUE(grouping.recommendations.empty());
    EXPECT_TRUE(grouping.hiddenRecommendations.empty());
    // The hidden outer folder is reported itself, and it still covers the inner one, which would
    // otherwise surface as a recommendation of its own.
    EXPECT_EQ(nodes(grouping.hiddenItems), (std::vector<NodeId>{findings[0].node}));
}

TEST(KnowledgeBaseGroup, KeysTitlesReasonsAndOrder) {
    FileTree tree = sampleTree();
    // The two rules differ in category and in where their reason comes from, so the merged group
    // reveals which finding supplied its texts.
    Rule first = rule("first");
    first.category = RuleCategory::python;
    first.advice = "Advice for {name}";
    Rule second = rule("second");
    second.category = RuleCategory::rust;
    Rule placeholder = rule("placeholder");
    placeholder.title = "Cache of {name}";
    Rule written = rule("written");
    written.groupTitle = "Caches of {name}";
    std::vector<Finding> findings{
        finding(tree, "/r/outer/inner", first, {issue("Shared title")}, {{"name", "one"}}),
        finding(tree, "/r/outer/other", second, {issue("Shared title", "Given reason")}),
        finding(tree, "/r/a", placeholder, {}, {{"name", "alpha"}}),
        finding(tree, "/r/b", placeholder, {}, {{"name", "beta"}}),
        finding(tree, "/r/big", written, {}, {{"name", "x"}}),
    };
    auto grouping = KnowledgeBase::group(findings, tree, 0, {});
    // Largest total first: 1000 for the written title, 100 + 200 = 300 for the shared issue title,
    // 50 + 50 = 100 for the placeholder rule. Findings of different rules merge when their issues
    // share a group title.
    ASSERT_EQ(ids(grouping.recommendations),
              (std::vector<std::string>{"rule:written", "issue:Shared title", "rule:placeholder"}));

    const Recommendation& shared = grouping.recommendations[1];
    EXPECT_EQ(shared.title, "Shared title");
    // The opener is the first finding in the input, not the largest. Its issue has no reason, so
    // the rule's advice is used with {name} filled from the captures; the second finding's "Given
    // reason" is dropped.
    EXPECT_EQ(shared.reason, "Advice for one"); // from the finding that opened the group
    EXPECT_EQ(shared.category, RuleCategory::python);
    EXPECT_EQ(shared.size, 300u);
    EXPECT_EQ(nodes(shared.items),
              (std::vector<NodeId>{findings[1].node, findings[0].node})); // largest first
    EXPECT_FALSE(shared.isCache);                                         // items with issues

    const Recommendation& filled = grouping.recommendations[2];
    // One title serves both items and is filled from the first finding's captures, so "beta"
    // appears nowhere.
    EXPECT_EQ(filled.title, "Cache of alpha");
    // This rule has neither an issue reason nor advice, which leaves the summary.
    EXPECT_EQ(filled.reason, "Summary of placeholder");
    EXPECT_EQ(nodes(filled.items),
              (std::vector<NodeId>{findings[2].node, findings[3].node})); // equal: node order
    EXPECT_TRUE(filled.isCache);
    EXPECT_EQ(grouping.recommendations[0].title, "Caches of {name}"); // written as is

    // A rule with suggest always whose finding has an issue joins the issue's group.
    std::vector<Finding> withIssue{finding(tree, "/r/a", placeholder, {issue("Old caches")})};
    EXPECT_EQ(ids(KnowledgeBase::group(withIssue, tree, 0, {}).recommendations),
              (std::vector<std::string>{"issue:Old caches"}));
}

TEST(KnowledgeBaseGroup, MinimumSizeAndHiddenState) {
    FileTree tree = sampleTree();
    // The two findings of "small" are 50 each and share one rule id, so they form a single group
    // of 100.
    std::vector<Finding> findings{
        finding(tree, "/r/a", rule("small")),
        finding(tree, "/r/b", rule("small")),
        finding(tree, "/r/big", rule("big")),
        finding(tree, "/r/outer", rule("outer")),
    };
    struct Case {
        uint64_t minimum;
        std::vector<std::string> shown;
    } cases[] = {
        {0, {"rule:big", "rule:outer", "rule:small"}},
        {100, {"rule:big", "rule:outer", "rule:small"}}, // 50 + 50 equals the minimum
        {101, {"rule:big", "rule:outer"}},
        {1001, {}},
    };
    // The minimum is held against the group's total, not against single items: at 100 the group
    // "small" stays although each of its items is only 50, and at 1001 even the 1000 of "big"
    // falls short.
    for (const auto& c : cases)
        EXPECT_EQ(ids(KnowledgeBase::group(findings, tree, c.minimum, {}).recommendations), c.shown)
            << c.minimum;

    // Combines both ways of hiding: one recommendation by its id, the items of the others by their
    // paths. The first stays whole in hiddenRecommendations, while the others turn up as single
    // items.
    HiddenSuggestions hidden;
    hidden.recommendations = {"rule:outer"};
    hidden.paths = {"/r/a", "/r/b", "/r/big"};
    auto grouping = KnowledgeBase::group(findings, tree, 0, hidden);
    EXPECT_TRUE(grouping.recommendations.empty());
    EXPECT_EQ(ids(grouping.hiddenRecommendations), (std::vector<std::string>{"rule:outer"}));
    // All items of "small" and "big" are hidden: no recommendation of theirs exists at all.
    EXPECT_EQ(nodes(grouping.hiddenItems),
              (std::vector<NodeId>{findings[2].node, findings[0].node, findings[1].node}));

    // Two folders whose names repair to the same text: only the one whose bytes are hidden goes.
    FileTree bytes = makeTree("/r", {dir("a\xff", {file("x", 10)}), dir("a\xfe", {file("x", 20)})});
    // Neither 0xff nor 0xfe can occur in valid UTF-8, so both names become the same text once
    // repaired. Hidden paths must therefore be compared by their raw bytes, or hiding one folder
    // would take the other with it.
    std::vector<Finding> twins{finding(bytes, "/r/a\xff", rule("twin")),
                               finding(bytes, "/r/a\xfe", rule("twin"))};
    HiddenSuggestions oneTwin;
    oneTwin.paths = {"/r/a\xff"};
    auto split = KnowledgeBase::group(twins, bytes, 0, oneTwin);
    EXPECT_EQ(nodes(split.hiddenItems), (std::vector<NodeId>{twins[0].node}));
    ASSERT_EQ(split.recommendations.size(), 1u);
    EXPECT_EQ(nodes(split.recommendations[0].items), (std::vector<NodeId>{twins[1].node}));

    // Assembled by hand from the grouping in which /r/outer is present solely through a hidden
    // recommendation.
    KnowledgeReport report(findings, grouping.recommendations, grouping.hiddenRecommendations,
                           grouping.hiddenItems, 0, nullptr);
    EXPECT_FALSE(report.isRecommended(findings[3].node, true)); // hidden recommendations do not count
}

TEST(KnowledgeBaseGroup, CommandsSafetyAndCacheFlag) {
    FileTree tree = sampleTree();
    // These strings are compared as data; group is given no runner that could start them.
    Rule::Command clean{"rm -rf ~/.cache/x", "Remove it", std::nullopt, std::nullopt, std::nullopt};
    Rule::Command perItem{"rm -rf {path}", "Per item", std::nullopt, std::nullopt, std::nullopt};
    Rule::Command adminClean = clean;
    adminClean.admin = true;
    Rule one = rule("one", Safety::safe);
    one.commands = std::vector{clean, perItem};
    Rule two = rule("two", Safety::caution);
    two.commands = std::vector{perItem, clean, adminClean};
    std::vector<Finding> findings{finding(tree, "/r/a", one, {issue("Group")}),
                                  finding(tree, "/r/b", two, {issue("Group")})};
    auto recommendation = KnowledgeBase::group(findings, tree, 0, {}).recommendations.at(0);
    // Commands of all items are joined in order of first appearance. The one with {path} is left
    // out, since it applies to a single item. The repeated clean command collapses into one, but
    // the copy with admin set counts as different although its text is equal.
    EXPECT_EQ(recommendation.commands, (std::vector{clean, adminClean}));
    // Safe and caution meet in one group, and the more careful level wins.
    EXPECT_EQ(recommendation.safety, Safety::caution);
    EXPECT_FALSE(recommendation.isCache);

    // Has no issue, so the cache flag can only be false here because of the safety level; the same
    // setup with regenerates gives true in the test of titles above.
    Rule safeAlways = rule("safe-always", Safety::safe);
    EXPECT_FALSE(
        KnowledgeBase::group({finding(tree, "/r/a", safeAlways)}, tree, 0, {}).recommendations.at(0).isCache);
}

// The runner is shared between the fixture and the environment, so a test can read the recorded
// calls after the analysis. Each test gets a fresh fixture and starts with no calls.
struct KnowledgeBaseAnalysis : ::testing::Test {
    std::shared_ptr<FixtureRunner> runner = std::make_shared<FixtureRunner>();
    // Must stay declared after runner: members are initialized in declaration order, and this
    // initializer reads it.
    KnowledgeEnvironment environment{"/home/ann", std::string("/sdk"), now, runner};
};

TEST_F(KnowledgeBaseAnalysis, MatchesDetectsMarksVersionsThenGroups) {
    // 400 days back lies beyond the 365 days of the unused detector below, so both tool folders
    // count as unused, while the cache is dated now.
    const int64_t old = nowSeconds - 400 * 86400;
    FileTree tree = makeTree("/home/ann", {dir("tools", {dir("tool-1.0", {file("bin", 4000, old)}, old),
                                                         dir("tool-2.0", {file("bin", 5000, old)}, old)}),
                                           dir("cache", {file("blob", 7000, nowSeconds)}, nowSeconds)});
    // Suggested just when an issue is found, so the tool folders depend on the detectors for a
    // recommendation, whereas the cache rule is suggested without one.
    Rule versions = rule("versions", Safety::caution, Rule::Suggestion::issues);
    versions.paths = {"~/tools/tool-{version}"};
    versions.family = "Tool";
    versions.title = "Tool {version}";
    versions.detect = std::vector<Rule::Detector>{{Rule::DetectorType::unused, 365},
                                                  {Rule::DetectorType::olderVersion, std::nullopt}};
    Rule cache = rule("cache");
    cache.paths = {"~/cache"};

    KnowledgeReport report = KnowledgeBase::analyze(tree, {versions, cache}, environment, 0, {});
    ASSERT_EQ(report.findings().size(), 3u);
    std::vector<NodeId> matched{tree.nodeForPath("/home/ann/tools/tool-1.0").value(),
                                tree.nodeForPath("/home/ann/tools/tool-2.0").value(),
                                tree.nodeForPath("/home/ann/cache").value()};
    // Sorted because the expected order is node order, which need not be the order of the lookups
    // above.
    std::sort(matched.begin(), matched.end());
    EXPECT_EQ(nodes(report.findings()), matched); // one finding per match, in node order
    const Finding* older = report.finding(tree.nodeForPath("/home/ann/tools/tool-1.0").value());
    ASSERT_TRUE(older);
    ASSERT_EQ(older->issues.size(), 2u); // the older-version pass runs after the detectors
    // Comes first although the rule lists it second. The position matters, because the first issue
    // picks the group: tool-1.0 goes to the older versions, while tool-2.0, the newest, has only
    // the unused issue.
    EXPECT_EQ(older->issues[0].kind, Issue::Kind::olderVersion);
    EXPECT_EQ(older->issues[1].kind, Issue::Kind::unused);
    EXPECT_EQ(older->captures.at("version"), "1.0");
    EXPECT_EQ(older->size, 4000u);
    EXPECT_FALSE(report.space()); // /home/ann is no volume root
    EXPECT_TRUE(runner->calls.empty());

    // By size again: 7000 for the cache, 5000 for tool-2.0, 4000 for tool-1.0.
    EXPECT_EQ(ids(report.recommendations()),
              (std::vector<std::string>{"rule:cache", "issue:Tool unchanged for a year",
                                        "issue:Older Tool versions"}));
    EXPECT_EQ(report.minimumSize(), 0u);

    // Regrouping with the same hidden state gives the same lists; another state only regroups.
    KnowledgeReport same = report.regrouped({}, tree);
    EXPECT_EQ(ids(same.recommendations()), ids(report.recommendations()));
    EXPECT_EQ(same.findings().size(), report.findings().size());
    HiddenSuggestions hidden;
    hidden.recommendations = {"rule:cache"};
    hidden.paths = {"/home/ann/tools/tool-2.0"};
    KnowledgeReport regrouped = report.regrouped(hidden, tree);
    // Hiding tool-2.0 empties the unused group, which then disappears, and the cache moves to the
    // hidden list. Only the 4000 of tool-1.0 remain.
    EXPECT_EQ(ids(regrouped.recommendations()), (std::vector<std::string>{"issue:Older Tool versions"}));
    EXPECT_EQ(ids(regrouped.hiddenRecommendations()), (std::vector<std::string>{"rule:cache"}));
    EXPECT_EQ(nodes(regrouped.hiddenItems()),
              (std::vector<NodeId>{tree.nodeForPath("/home/ann/tools/tool-2.0").value()}));
    // The issues are carried over with the findings, so changing the hidden state does not lose
    // what the detectors found.
    EXPECT_EQ(regrouped.findings()[0].issues, report.findings()[0].issues);
}

// The valid rule comes first, yet the call throws and no command has been run, so one bad pattern
// stops the whole analysis.
TEST_F(KnowledgeBaseAnalysis, AnInvalidPathFailsBeforeAnything) {
    FileTree tree = makeTree("/r", {dir("a")});
    Rule broken = rule("broken");
    broken.paths = {"relative/path"};
    EXPECT_THROW(KnowledgeBase::analyze(tree, {rule("fine"), broken}, environment, 0, {}),
                 PathPattern::Invalid);
    EXPECT_TRUE(runner->calls.empty());
}

TEST_F(KnowledgeBaseAnalysis, HomeBehindALinkStillAnchorsTildePaths) {
    TemporaryFolder folder;
    folder.makeFolder("real/ann/.cache");
    // Makes home/ann another name for real/ann. The folders exist on disk so that the link can be
    // resolved; the files in the tree are in memory only.
    ASSERT_EQ(::symlink((folder / "real").c_str(), (folder / "home").c_str()), 0);
    // The scanned root is resolved like every scan root; the home handed in goes through the link.
    FileTree tree = makeTree(folder / "real/ann", {dir(".cache", {file("x", 20'000'000)})});
    // Replaces the fixture's environment, whose home is elsewhere. Expanded literally, ~/.cache
    // would lie under home/ann and match nothing in a tree rooted at real/ann.
    KnowledgeEnvironment linked(folder / "home/ann", std::string("/sdk"), now, runner);
    Rule cache = rule("cache");
    cache.paths = {"~/.cache"};
    // Uses the default minimum, which the 20,000,000 bytes of the file have to reach for the
    // recommendation to be listed.
    KnowledgeReport report =
        KnowledgeBase::analyze(tree, {cache}, linked, KnowledgeBase::defaultMinimumSize, {});
    EXPECT_EQ(ids(report.recommendations()), (std::vector<std::string>{"rule:cache"}));
}

TEST(KnowledgeBaseRules, LoadingInOrderAndFailingOnTheFirstBadFile) {
    TemporaryFolder folder;
    auto ruleFile = [](const std::string& id) {
        // The first raw string ends with the opening quote of the id and the second begins with
        // the closing one, so the id is inserted as a JSON string.
        return R"({"schema": 1, "rules": [{"id": ")" + id +
               R"(", "title": "T", "category": "system", "paths": ["/x"], "safety": "safe", "summary": "S"}]})";
    };
    // In byte order Zeta.json comes before alpha.json, so loading in sorted order would swap the
    // two ids expected below.
    std::string upper = folder.write("Zeta.json", ruleFile("upper"));
    std::string lower = folder.write("alpha.json", ruleFile("lower"));
    // Valid JSON, but the id is a number where the other files have a string.
    std::string broken = folder.write("broken.json", R"({"schema": 1, "rules": [{"id": 5}]})");

    auto rules = KnowledgeBase::loadRules({lower, upper});
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, "lower"); // the given order, not sorted
    EXPECT_EQ(rules[1].id, "upper");

    // The failing file stands once between good ones and once last, so good files before or after
    // it do not rescue the load.
    struct Case {
        std::vector<std::string> files;
        std::string file;
    } failures[] = {{{lower, broken, upper}, "broken.json"},
                    {{upper, folder / "missing.json"}, "missing.json"}};
    for (const auto& c : failures) {
        try {
            KnowledgeBase::loadRules(c.files);
            // Reached only if loadRules returns normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "loading should fail on " << c.file;
        } catch (const KnowledgeBase::RuleFileError& error) {
            // The error carries the bare file name, although the full path was passed in.
            EXPECT_EQ(error.file, c.file);
            EXPECT_EQ(std::string(error.what()), c.file + ": " + error.underlying);
            EXPECT_FALSE(error.underlying.empty());
        }
    }

    // The rules that come with the program must load without an error too.
    EXPECT_NO_THROW(KnowledgeBase::resourceRules());
}

} // namespace
} // namespace quill
