#pragma once

#include "Knowledge/PathPattern.h"
#include "Knowledge/Rule.h"
#include "Knowledge/Template.h"
#include "ScanCore/FileTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// One matched node and the rule that won it.
struct Match {
    NodeId node = 0;
    int64_t ruleIndex = 0;
    Captures captures;
    // The last component's text as matched, each captured part replaced by "#".
    std::string versionGroup;
};

// Finds the nodes of one tree that the rules' path patterns describe.
class Matcher {
  public:
    // Compiles every path of every rule, in rule order then path order; throws the first
    // PathPattern::Invalid.
    Matcher(FileTree tree, std::vector<Rule> rules, std::string home);

    // All matches, at most one per node (the longest pattern text wins; ties go to the earlier
    // rule, then the earlier path), sorted by node id.
    std::vector<Match> matches() const;

    const FileTree& tree() const { return tree_; }
    const std::vector<Rule>& rules() const { return rules_; }
    const std::vector<std::vector<PathPattern>>& patterns() const { return patterns_; }
    const std::string& home() const { return home_; }

    // Steps of matches(), open for tests.
    std::vector<NodeId> startNodes(const std::string& anchor,
                                   const std::vector<PathPattern::Component>& rest) const;
    std::vector<Match> matchPattern(const PathPattern& pattern, int64_t ruleIndex) const;
    bool accepts(const Match& match) const;
    static bool isHiddenOrPackage(std::string_view name);

    struct NameMatch {
        Captures captures;
        std::string text;
    };
    // One pattern component against one name (text, valid UTF-8).
    static std::optional<NameMatch> matchName(const PathPattern::Component& component, std::string_view name);

  private:
    void walk(const std::vector<PathPattern::Component>& rest, size_t index, NodeId node,
              const Captures& captures, std::string versionGroup, int64_t ruleIndex,
              std::vector<Match>& results) const;
    void walkAnyDepth(NodeId start, const std::vector<PathPattern::Component>& rest, size_t next,
                      const Captures& captures, int64_t ruleIndex, std::vector<Match>& results) const;
    // The "**" search of several patterns that begin with "**" at one start node, in one pass:
    // the same matches, in the same order, as walkAnyDepth gives each of them.
    struct SharedSearch {
        const PathPattern* pattern;
        int64_t ruleIndex;
        std::vector<Match> results;
    };
    void walkAnyDepthShared(NodeId start, std::vector<SharedSearch>& searches) const;

    FileTree tree_;
    std::vector<Rule> rules_;
    std::vector<std::vector<PathPattern>> patterns_;
    std::vector<std::vector<int64_t>> patternLengths_; // grapheme count of each source
    std::string home_;
    // Per node, for the "**" search: whether it is a listed folder, and whether the search may
    // enter it. Built once when some pattern holds "**"; empty otherwise.
    std::vector<uint8_t> searchClass_;
};

} // namespace quill
