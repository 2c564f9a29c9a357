#pragma once

#include "Knowledge/Rule.h"
#include "Knowledge/Template.h"
#include "ScanCore/FileTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quill {

struct SpaceReport; // the space of the scanned volume, made with the rest of the analysis

// What a detector found wrong with a matched item.
struct Issue {
    enum class Kind {
        olderVersion,
        unused,
        unavailable,
        leftover,
        missingProject,
        cannotStart,
        notUsedByAnything
    };

    Kind kind = Kind::unused;
    std::string message;
    std::string groupTitle;                 // the recommendation the finding joins: "issue:" + groupTitle
    std::optional<std::string> groupReason; // absent: the reason comes from the rule

    static std::string_view kindName(Kind kind);
    static std::optional<Kind> kindNamed(std::string_view name);

    bool operator==(const Issue&) const = default;
    size_t hash() const noexcept;
};

// One matched node of the scanned tree.
struct Finding {
    NodeId node = 0;
    Rule rule;                           // a copy of the rule that matched
    Captures captures;                   // detectors may add entries
    std::optional<std::string> subtitle; // set by a detector
    std::vector<Issue> issues;           // in the order found; an older-version issue comes first
    uint64_t size = 0;                   // allocated size of the node when the finding was made
    std::string versionGroup;
    // Set by a detector when the tool uses this version by default: it is then never older.
    bool inUse = false;

    // The rule's texts filled from the captures; a placeholder without a capture stays as written.
    std::string title() const;
    std::string label() const; // the rule's label, else its title
    std::string summary() const;
    std::optional<std::string> details() const;
    std::optional<std::string> advice() const;

    // The rule's commands made ready for this item: placeholders filled with shell-quoted
    // captures. A command is left out when a placeholder is quoted or unfilled, or when a filled
    // value would begin with "-" (it would read as an option); a preview in such a state is
    // dropped from its command.
    std::vector<Rule::Command> commands() const;
};

// Findings grouped for the user.
struct Recommendation {
    std::string id; // "issue:" + group title or "rule:" + rule id
    std::string title;
    std::string reason;
    RuleCategory category = RuleCategory::system;
    Safety safety = Safety::safe;        // the highest among the items' rules
    std::vector<Finding> items;          // largest first
    uint64_t size = 0;                   // sum of the items' sizes
    std::vector<Rule::Command> commands; // commands of the items' rules without "{", each once
    bool isCache = false;

    // True when the items come from more than one rule, or when an item whose rule has a label
    // has an issue.
    bool showsItemLabels() const;
};

// What the user chose to hide: recommendation ids and full item paths (FileTree::path).
struct HiddenSuggestions {
    std::unordered_set<std::string> recommendations;
    std::unordered_set<std::string> paths;

    bool isEmpty() const { return recommendations.empty() && paths.empty(); }
    bool operator==(const HiddenSuggestions&) const = default;
    size_t hash() const noexcept; // independent of the sets' order
};

// The result of evaluating the rules against one tree. Built once, never edited.
class KnowledgeReport {
  public:
    // Points into the report, so it lives as long as the report does.
    struct Covering {
        const Finding* finding = nullptr;
        bool isAncestor = false;
    };

    KnowledgeReport() = default;
    KnowledgeReport(std::vector<Finding> findings, std::vector<Recommendation> recommendations,
                    std::vector<Recommendation> hiddenRecommendations, std::vector<Finding> hiddenItems,
                    uint64_t minimumSize, std::shared_ptr<const SpaceReport> space);

    // One process-wide empty report.
    static const KnowledgeReport& empty();

    const std::vector<Finding>& findings() const { return findings_; }
    const std::vector<Recommendation>& recommendations() const { return recommendations_; }
    const std::vector<Recommendation>& hiddenRecommendations() const { return hiddenRecommendations_; }
    const std::vector<Finding>& hiddenItems() const { return hiddenItems_; }
    // Absent (null) unless the scanned folder is the root of a volume.
    const std::shared_ptr<const SpaceReport>& space() const { return space_; }
    uint64_t minimumSize() const { return minimumSize_; }
    const std::unordered_map<NodeId, size_t>& findingIndex() const { return findingIndex_; }
    const std::unordered_set<NodeId>& recommended() const { return recommended_; }
    const std::unordered_set<NodeId>& recommendedCaches() const { return recommendedCaches_; }

    // The finding made on exactly this node; null when there is none.
    const Finding* finding(NodeId node) const;
    // The finding of the node itself or of its nearest ancestor that has one.
    std::optional<Covering> findingCovering(NodeId node, const FileTree& tree) const;
    bool isRecommended(NodeId node, bool includeCaches) const;
    std::vector<Recommendation> shownRecommendations(bool includeCaches) const;
    uint64_t totalSize() const;

    // The same findings, minimum size and space with the lists grouped anew for `hidden`.
    // Defined beside the grouping it repeats (KnowledgeBase).
    KnowledgeReport regrouped(const HiddenSuggestions& hidden, const FileTree& tree) const;

  private:
    std::vector<Finding> findings_;
    std::vector<Recommendation> recommendations_;
    std::vector<Recommendation> hiddenRecommendations_;
    std::vector<Finding> hiddenItems_;
    std::shared_ptr<const SpaceReport> space_;
    uint64_t minimumSize_ = 0;
    std::unordered_map<NodeId, size_t> findingIndex_;
    std::unordered_set<NodeId> recommended_;
    std::unordered_set<NodeId> recommendedCaches_;
};

} // namespace quill

template <> struct std::hash<quill::Issue> {
    size_t operator()(const quill::Issue& issue) const noexcept { return issue.hash(); }
};
template <> struct std::hash<quill::HiddenSuggestions> {
    size_t operator()(const quill::HiddenSuggestions& hidden) const noexcept { return hidden.hash(); }
};
