#pragma once

#include "Knowledge/KnowledgeEnvironment.h"
#include "Knowledge/KnowledgeReport.h"
#include "Knowledge/Rule.h"
#include "ScanCore/FileTree.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace quill {

// The entry point of the knowledge engine: loads the shipped rules and turns a scanned tree
// into a report. Keeps nothing between calls.
struct KnowledgeBase {
    // A rule file that cannot be read or decoded: "<file>: <reason>".
    class RuleFileError : public std::runtime_error {
      public:
        RuleFileError(std::string file, std::string underlying);
        std::string file;       // last path component
        std::string underlying; // the reading or decoding error's text
    };

    // Findings collected under one key while grouping.
    struct Group {
        std::string title;
        std::string reason;
        RuleCategory category = RuleCategory::system;
        std::vector<Finding> items;
    };

    struct Grouping {
        std::vector<Recommendation> recommendations; // shown, largest first
        std::vector<Recommendation> hiddenRecommendations;
        std::vector<Finding> hiddenItems; // largest first
    };

    static constexpr uint64_t defaultMinimumSize = 10'000'000;

    // Every rule of the shipped rule files, files in name order. Throws RuleFileError.
    static std::vector<Rule> resourceRules();
    // The rules of the given files, in the given order. Throws RuleFileError.
    static std::vector<Rule> loadRules(const std::vector<std::string>& files);

    // Match, detect, mark older versions, measure the volume, group. Throws PathPattern::Invalid
    // before matching when a rule path does not compile.
    static KnowledgeReport analyze(const FileTree& tree, const std::vector<Rule>& rules,
                                   const KnowledgeEnvironment& environment, uint64_t minimumSize,
                                   const HiddenSuggestions& hidden);

    // Groups candidate findings (outermost only) into recommendations by their first issue's
    // group title or their rule, leaving out hidden folders and groups below the minimum size.
    static Grouping group(const std::vector<Finding>& findings, const FileTree& tree, uint64_t minimumSize,
                          const HiddenSuggestions& hidden);

    // The recommendation of one group; none when its total is below the minimum size.
    static std::optional<Recommendation>
    makeRecommendation(const std::string& key, const std::unordered_map<std::string, Group>& groups,
                       uint64_t minimumSize);
};

} // namespace quill
