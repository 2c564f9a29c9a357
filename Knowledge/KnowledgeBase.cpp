#include "Knowledge/KnowledgeBase.h"

#include "Knowledge/Detectors.h"
#include "Knowledge/Matcher.h"
#include "Knowledge/RuleResources.h"
#include "Knowledge/SpaceReport.h"
#include "Knowledge/Template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>

namespace quill {

namespace {

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void appendRules(const std::string& fileName, std::string_view text, std::vector<Rule>& rules) {
    try {
        RuleFile file = RuleFile::decode(text);
        rules.insert(rules.end(), std::make_move_iterator(file.rules.begin()),
                     std::make_move_iterator(file.rules.end()));
    } catch (const std::exception& error) {
        throw KnowledgeBase::RuleFileError(fileName, error.what());
    }
}

bool isCandidate(const Finding& finding) {
    const Rule& rule = finding.rule;
    if (rule.safety == Safety::keep || finding.size == 0) return false;
    return !finding.issues.empty() || rule.suggest == Rule::Suggestion::always;
}

bool isCacheLike(const Finding& item) {
    return item.issues.empty() && item.rule.suggest == Rule::Suggestion::always &&
           item.rule.safety == Safety::regenerates;
}

std::string filled(const std::string& text, const Captures& captures) {
    return expandTemplate(text, captures).text;
}

void sortLargestFirst(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.size > b.size; });
}

} // namespace

KnowledgeBase::RuleFileError::RuleFileError(std::string fileName, std::string reason)
    : std::runtime_error(fileName + ": " + reason), file(std::move(fileName)), underlying(std::move(reason)) {
}

std::vector<Rule> KnowledgeBase::resourceRules() {
    std::vector<Rule> rules;
    for (const RuleResource& resource : shippedRuleFiles())
        appendRules(std::string(resource.fileName), resource.text, rules);
    return rules;
}

std::vector<Rule> KnowledgeBase::loadRules(const std::vector<std::string>& files) {
    std::vector<Rule> rules;
    for (const std::string& path : files) {
        std::ifstream stream(path, std::ios::binary);
        std::ostringstream text;
        if (stream) text << stream.rdbuf();
        if (!stream || stream.bad()) {
            const int error = errno;
            throw RuleFileError(fileNameOf(path), std::string("The file couldn't be read: ") +
                                                      std::strerror(error ? error : EIO));
        }
        appendRules(fileNameOf(path), text.str(), rules);
    }
    return rules;
}

KnowledgeReport KnowledgeBase::analyze(const FileTree& tree, const std::vector<Rule>& rules,
                                       const KnowledgeEnvironment& environment, uint64_t minimumSize,
                                       const HiddenSuggestions& hidden) {
    Matcher matcher(tree, rules, environment.home);
    std::vector<Match> matches = matcher.matches();

    std::vector<Finding> findings;
    findings.reserve(matches.size());
    for (Match& match : matches) {
        Finding finding;
        finding.node = match.node;
        finding.rule = rules[static_cast<size_t>(match.ruleIndex)];
        finding.captures = std::move(match.captures);
        finding.size = tree.allocatedSize(match.node);
        finding.versionGroup = std::move(match.versionGroup);
        findings.push_back(std::move(finding));
    }

    Detectors detectors(tree, environment);
    for (Finding& finding : findings) {
        if (!finding.rule.detect) continue;
        // Detectors change a finding's issues, subtitle and captures, never its rule.
        for (const Rule::Detector& detector : *finding.rule.detect)
            detectors.run(detector.type, detector.days, finding);
    }
    Detectors::markOlderVersions(findings);

    std::shared_ptr<const SpaceReport> space;
    if (auto report = SpaceReport::make(tree, environment))
        space = std::make_shared<const SpaceReport>(*report);

    Grouping grouping = group(findings, tree, minimumSize, hidden);
    return KnowledgeReport(std::move(findings), std::move(grouping.recommendations),
                           std::move(grouping.hiddenRecommendations), std::move(grouping.hiddenItems),
                           minimumSize, std::move(space));
}

KnowledgeBase::Grouping KnowledgeBase::group(const std::vector<Finding>& findings, const FileTree& tree,
                                             uint64_t minimumSize, const HiddenSuggestions& hidden) {
    std::unordered_set<NodeId> candidates;
    for (const Finding& finding : findings)
        if (isCandidate(finding)) candidates.insert(finding.node);

    Grouping result;
    std::unordered_map<std::string, Group> groups;
    std::vector<std::string> keys; // first-seen order
    const auto& parents = tree.parentIDs();
    for (const Finding& finding : findings) {
        if (!candidates.contains(finding.node)) continue;
        if (!isCandidate(finding)) continue; // a second finding on a candidate's node

        bool inside = false; // the outermost candidate wins
        for (NodeId node = finding.node; node != 0 && !inside;) {
            node = parents[static_cast<size_t>(node)];
            inside = candidates.contains(node);
        }
        if (inside) continue;

        // Hidden folders are keyed by their exact bytes: two names that repair to the same text
        // are different folders.
        if (!hidden.paths.empty() && hidden.paths.contains(tree.bytePath(finding.node))) {
            result.hiddenItems.push_back(finding);
            continue;
        }

        const Rule& rule = finding.rule;
        std::string key, title, reason;
        if (!finding.issues.empty()) {
            const Issue& issue = finding.issues.front();
            key = "issue:" + issue.groupTitle;
            title = issue.groupTitle;
            reason = issue.groupReason ? *issue.groupReason
                                       : filled(rule.advice ? *rule.advice : rule.summary, finding.captures);
        } else {
            key = "rule:" + rule.id;
            title = rule.groupTitle ? *rule.groupTitle : filled(rule.title, finding.captures);
            reason = filled(rule.advice ? *rule.advice : rule.summary, finding.captures);
        }
        auto [slot, opened] = groups.try_emplace(key);
        if (opened) {
            slot->second.title = std::move(title);
            slot->second.reason = std::move(reason);
            slot->second.category = rule.category;
            keys.push_back(key);
        }
        slot->second.items.push_back(finding);
    }

    std::vector<Recommendation> made;
    for (const std::string& key : keys)
        if (auto recommendation = makeRecommendation(key, groups, minimumSize))
            made.push_back(std::move(*recommendation));
    std::stable_sort(made.begin(), made.end(),
                     [](const Recommendation& a, const Recommendation& b) { return a.size > b.size; });
    for (Recommendation& recommendation : made) {
        auto& list = hidden.recommendations.contains(recommendation.id) ? result.hiddenRecommendations
                                                                        : result.recommendations;
        list.push_back(std::move(recommendation));
    }
    sortLargestFirst(result.hiddenItems);
    return result;
}

std::optional<Recommendation> KnowledgeBase::makeRecommendation(
    const std::string& key, const std::unordered_map<std::string, Group>& groups, uint64_t minimumSize) {
    const Group& group = groups.at(key);
    uint64_t total = 0;
    for (const Finding& item : group.items)
        total += item.size;
    if (total < minimumSize) return std::nullopt;

    Recommendation recommendation;
    recommendation.id = key;
    recommendation.title = group.title;
    recommendation.reason = group.reason;
    recommendation.category = group.category;
    recommendation.size = total;
    recommendation.safety = Safety::safe;
    recommendation.isCache = true;
    for (const Finding& item : group.items) {
        recommendation.safety = std::max(recommendation.safety, item.rule.safety);
        if (!isCacheLike(item)) recommendation.isCache = false;
        if (!item.rule.commands) continue;
        for (const Rule::Command& command : *item.rule.commands) {
            if (command.command.find('{') != std::string::npos) continue;
            auto& taken = recommendation.commands;
            if (std::find(taken.begin(), taken.end(), command) == taken.end()) taken.push_back(command);
        }
    }
    recommendation.items = group.items;
    sortLargestFirst(recommendation.items);
    return recommendation;
}

KnowledgeReport KnowledgeReport::regrouped(const HiddenSuggestions& hidden, const FileTree& tree) const {
    KnowledgeBase::Grouping grouping = KnowledgeBase::group(findings_, tree, minimumSize_, hidden);
    return KnowledgeReport(findings_, std::move(grouping.recommendations),
                           std::move(grouping.hiddenRecommendations), std::move(grouping.hiddenItems),
                           minimumSize_, space_);
}

} // namespace quill
