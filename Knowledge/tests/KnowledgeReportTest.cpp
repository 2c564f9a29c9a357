#include "Knowledge/KnowledgeReport.h"

#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;

Finding finding(NodeId node, std::string ruleId, uint64_t size = 100) {
    Finding f;
    f.node = node;
    f.rule.id = std::move(ruleId);
    f.rule.title = "Title {name}";
    f.rule.summary = "Summary";
    f.size = size;
    return f;
}

Recommendation recommendation(std::string id, std::vector<Finding> items, bool isCache) {
    Recommendation r;
    r.id = std::move(id);
    r.items = std::move(items);
    for (const Finding& item : r.items)
        r.size += item.size;
    r.isCache = isCache;
    return r;
}

TEST(KnowledgeReport, FindingLookupsWalkUpToTheNearestFinding) {
    // root / A (finding) / B (finding), A / C; D outside.
    FileTree tree = makeTree("/r", {dir("A", {file("B", 1), file("C", 1)}), file("D", 1)});
    NodeId a = *tree.nodeForPath("/r/A"), b = *tree.nodeForPath("/r/A/B"), c = *tree.nodeForPath("/r/A/C"),
           d = *tree.nodeForPath("/r/D");
    KnowledgeReport report({finding(a, "a"), finding(b, "b")}, {}, {}, {}, 0, nullptr);

    auto covering = report.findingCovering(b, tree);
    ASSERT_TRUE(covering);
    EXPECT_EQ(covering->finding->node, b);
    EXPECT_FALSE(covering->isAncestor);
    covering = report.findingCovering(c, tree);
    ASSERT_TRUE(covering);
    EXPECT_EQ(covering->finding->node, a);
    EXPECT_TRUE(covering->isAncestor);
    EXPECT_FALSE(report.findingCovering(d, tree));
    EXPECT_FALSE(report.findingCovering(0, tree));
    ASSERT_NE(report.finding(a), nullptr);
    EXPECT_EQ(report.finding(a)->rule.id, "a");
    EXPECT_EQ(report.finding(c), nullptr);
}

TEST(KnowledgeReport, EmptyReportFindsNothing) {
    FileTree tree = makeTree("/r", {file("x", 1)});
    const KnowledgeReport& empty = KnowledgeReport::empty();
    EXPECT_EQ(&empty, &KnowledgeReport::empty());
    for (NodeId node : {NodeId(0), NodeId(1)}) {
        EXPECT_EQ(empty.finding(node), nullptr);
        EXPECT_FALSE(empty.findingCovering(node, tree));
        EXPECT_FALSE(empty.isRecommended(node, true));
    }
    EXPECT_TRUE(empty.shownRecommendations(true).empty());
    EXPECT_TRUE(empty.shownRecommendations(false).empty());
    EXPECT_EQ(empty.totalSize(), 0u);
    EXPECT_EQ(empty.space(), nullptr);
    EXPECT_EQ(empty.minimumSize(), 0u);
}

TEST(KnowledgeReport, CacheRecommendationsAreLookedUpSeparately) {
    KnowledgeReport report(
        {finding(1, "a"), finding(2, "b"), finding(3, "c"), finding(4, "d"), finding(5, "e")},
        {recommendation("rule:a", {finding(1, "a", 300)}, false),
         recommendation("rule:b", {finding(2, "b", 200)}, true),
         recommendation("rule:c", {finding(3, "c", 100)}, false)},
        {recommendation("rule:d", {finding(4, "d", 900)}, false)}, {finding(5, "e", 50)}, 10, nullptr);
    EXPECT_TRUE(report.isRecommended(1, false));
    EXPECT_FALSE(report.isRecommended(2, false));
    EXPECT_TRUE(report.isRecommended(2, true));
    EXPECT_FALSE(report.isRecommended(4, true)); // hidden recommendation
    EXPECT_FALSE(report.isRecommended(5, true)); // hidden item
    EXPECT_TRUE(report.recommendedCaches().contains(2));
    EXPECT_FALSE(report.recommended().contains(2));
    std::vector<std::string> ids;
    for (const auto& r : report.shownRecommendations(false))
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"rule:a", "rule:c"}));
    EXPECT_EQ(report.shownRecommendations(true).size(), 3u);
    EXPECT_EQ(report.totalSize(), 600u);
    EXPECT_EQ(report.minimumSize(), 10u);
}

TEST(Finding, TextsFillPlaceholdersFromCaptures) {
    Finding f = finding(1, "r");
    f.rule.details = "Details of {name}";
    EXPECT_EQ(f.title(), "Title {name}");
    EXPECT_EQ(f.label(), "Title {name}");
    EXPECT_FALSE(f.advice());
    f.captures["name"] = "Pixel";
    f.rule.label = "{name} label";
    EXPECT_EQ(f.title(), "Title Pixel");
    EXPECT_EQ(f.label(), "Pixel label");
    EXPECT_EQ(f.details(), "Details of Pixel");
    EXPECT_EQ(f.summary(), "Summary");
}

TEST(Finding, CommandsAreOfferedOnlyWhenSafelyFilled) {
    struct Case {
        std::string name;
        Rule::Command command;
        Captures captures;
        std::optional<Rule::Command> expected;
    };
    const Case cases[] = {
        {"quoted value",
         {"tool remove {name}", "Removes {name}", false, true, "tool list {name}"},
         {{"name", "My Device"}},
         Rule::Command{"tool remove 'My Device'", "Removes My Device", false, true, "tool list 'My Device'"}},
        {"no capture", {"tool remove {name}", "e", {}, {}, {}}, {}, std::nullopt},
        {"quoted placeholder", {"tool remove '{name}'", "e", {}, {}, {}}, {{"name", "x"}}, std::nullopt},
        {"backticks", {"echo `cat {name}`", "e", {}, {}, {}}, {{"name", "x"}}, std::nullopt},
        {"leading dash", {"tool remove {name}", "e", {}, {}, {}}, {{"name", "-rf"}}, std::nullopt},
        {"leading dash, quoted anyway",
         {"tool remove {name}", "e", {}, {}, {}},
         {{"name", "-a b"}},
         std::nullopt},
        {"dash inside",
         {"tool remove {name}", "e", {}, {}, {}},
         {{"name", "a-b"}},
         Rule::Command{"tool remove a-b", "e", {}, {}, {}}},
        {"preview unfilled",
         {"tool clean", "e", {}, {}, "tool show {missing}"},
         {},
         Rule::Command{"tool clean", "e", {}, {}, std::nullopt}},
        {"preview quoted",
         {"tool clean {name}", "e", {}, {}, "tool show \"{name}\""},
         {{"name", "x"}},
         Rule::Command{"tool clean x", "e", {}, {}, std::nullopt}},
        {"preview leading dash",
         {"tool clean", "e", {}, {}, "tool show {name}"},
         {{"name", "--all"}},
         Rule::Command{"tool clean", "e", {}, {}, std::nullopt}},
        {"explanation keeps placeholders",
         {"tool clean", "Cleans {name}", {}, {}, {}},
         {},
         Rule::Command{"tool clean", "Cleans {name}", {}, {}, {}}},
    };
    for (const Case& c : cases) {
        Finding f = finding(1, "r");
        f.rule.commands = {c.command};
        f.captures = c.captures;
        auto commands = f.commands();
        if (!c.expected) {
            EXPECT_TRUE(commands.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(commands.size(), 1u) << c.name;
        EXPECT_EQ(commands[0], *c.expected) << c.name;
    }
    EXPECT_TRUE(finding(1, "r").commands().empty());
}

TEST(Recommendation, ShowsItemLabelsForMixedRulesOrLabelledIssues) {
    Recommendation one = recommendation("rule:a", {finding(1, "a"), finding(2, "a")}, false);
    EXPECT_FALSE(one.showsItemLabels());
    one.items[1].rule.label = "L";
    EXPECT_FALSE(one.showsItemLabels()); // a label alone is not enough
    one.items[1].issues.push_back(Issue{Issue::Kind::unused, "m", "g", std::nullopt});
    EXPECT_TRUE(one.showsItemLabels());
    EXPECT_TRUE(recommendation("issue:x", {finding(1, "a"), finding(2, "b")}, false).showsItemLabels());
}

TEST(HiddenSuggestions, EqualityAndHashIgnoreOrder) {
    HiddenSuggestions a, b;
    for (const char* id : {"rule:a", "rule:b", "issue:c"})
        a.recommendations.insert(id);
    for (const char* id : {"issue:c", "rule:b", "rule:a"})
        b.recommendations.insert(id);
    a.paths = {"/x", "/y"};
    b.paths = {"/y", "/x"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEmpty());
    EXPECT_TRUE(HiddenSuggestions{}.isEmpty());
    b.paths.erase("/x");
    EXPECT_NE(a, b);
}

TEST(Issue, KindsReadOnlyTheirCaseNames) {
    EXPECT_EQ(Issue::kindNamed("notUsedByAnything"), Issue::Kind::notUsedByAnything);
    EXPECT_FALSE(Issue::kindNamed("Unused"));
    EXPECT_EQ(Issue::kindName(Issue::Kind::missingProject), "missingProject");
    Issue x{Issue::Kind::unused, "m", "g", std::nullopt}, y = x;
    y.groupReason = "";
    EXPECT_NE(x, y);
    EXPECT_NE(x.hash(), y.hash());
}

} // namespace
} // namespace quill
