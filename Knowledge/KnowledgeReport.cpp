#include "Knowledge/KnowledgeReport.h"

#include "Knowledge/ShellQuote.h"

#include <array>
#include <functional>

namespace quill {

namespace {

constexpr std::array<std::pair<Issue::Kind, std::string_view>, 7> issueKindNames{{
    {Issue::Kind::olderVersion, "olderVersion"},
    {Issue::Kind::unused, "unused"},
    {Issue::Kind::unavailable, "unavailable"},
    {Issue::Kind::leftover, "leftover"},
    {Issue::Kind::missingProject, "missingProject"},
    {Issue::Kind::cannotStart, "cannotStart"},
    {Issue::Kind::notUsedByAnything, "notUsedByAnything"},
}};

void combine(size_t& seed, size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

std::optional<std::string> filled(const std::optional<std::string>& text, const Captures& captures) {
    if (!text) return std::nullopt;
    return expandTemplate(*text, captures).text;
}

// Whether a placeholder of the template is filled with a value that begins with "-": such a
// word would reach the command as an option instead of an operand.
bool fillsLeadingDash(std::string_view templateText, const Captures& captures) {
    size_t open = 0;
    while ((open = templateText.find('{', open)) != std::string_view::npos) {
        size_t close = templateText.find('}', open + 1);
        if (close == std::string_view::npos) return false;
        auto it = captures.find(templateText.substr(open + 1, close - open - 1));
        if (it != captures.end() && it->second.starts_with("-")) return true;
        open = close + 1;
    }
    return false;
}

// A command or preview template filled with quoted captures, or none when it may not be offered.
std::optional<std::string> safeCommandText(std::string_view templateText, const Captures& plain,
                                           const Captures& quoted) {
    if (hasQuotedPlaceholder(templateText) || fillsLeadingDash(templateText, plain)) return std::nullopt;
    ExpandedTemplate result = expandTemplate(templateText, quoted);
    if (!result.complete) return std::nullopt;
    return std::move(result.text);
}

} // namespace

std::string_view Issue::kindName(Kind kind) {
    for (const auto& [candidate, name] : issueKindNames)
        if (candidate == kind) return name;
    return {};
}

std::optional<Issue::Kind> Issue::kindNamed(std::string_view name) {
    for (const auto& [kind, candidate] : issueKindNames)
        if (candidate == name) return kind;
    return std::nullopt;
}

size_t Issue::hash() const noexcept {
    size_t seed = 0;
    combine(seed, static_cast<size_t>(kind));
    combine(seed, std::hash<std::string>()(message));
    combine(seed, std::hash<std::string>()(groupTitle));
    combine(seed, groupReason.has_value());
    if (groupReason) combine(seed, std::hash<std::string>()(*groupReason));
    return seed;
}

std::string Finding::title() const {
    return expandTemplate(rule.title, captures).text;
}
std::string Finding::label() const {
    return expandTemplate(rule.label ? *rule.label : rule.title, captures).text;
}
std::string Finding::summary() const {
    return expandTemplate(rule.summary, captures).text;
}
std::optional<std::string> Finding::details() const {
    return filled(rule.details, captures);
}
std::optional<std::string> Finding::advice() const {
    return filled(rule.advice, captures);
}

std::vector<Rule::Command> Finding::commands() const {
    std::vector<Rule::Command> result;
    if (!rule.commands) return result;
    Captures quoted = captures;
    for (auto& [name, value] : quoted)
        value = shellQuote(value);
    for (const Rule::Command& command : *rule.commands) {
        auto text = safeCommandText(command.command, captures, quoted);
        if (!text) continue;
        Rule::Command ready;
        ready.command = std::move(*text);
        ready.explanation = expandTemplate(command.explanation, captures).text;
        ready.runnable = command.runnable;
        ready.admin = command.admin;
        if (command.preview) ready.preview = safeCommandText(*command.preview, captures, quoted);
        result.push_back(std::move(ready));
    }
    return result;
}

bool Recommendation::showsItemLabels() const {
    for (const Finding& item : items)
        if (item.rule.id != items.front().rule.id) return true;
    for (const Finding& item : items)
        if (item.rule.label && !item.issues.empty()) return true;
    return false;
}

size_t HiddenSuggestions::hash() const noexcept {
    // Sums of element hashes do not depend on the order the sets hold them in.
    size_t recommendationSum = 0;
    for (const auto& id : recommendations)
        recommendationSum += std::hash<std::string>()(id);
    size_t pathSum = 0;
    for (const auto& path : paths)
        pathSum += std::hash<std::string>()(path);
    size_t seed = 0;
    combine(seed, recommendationSum);
    combine(seed, recommendations.size());
    combine(seed, pathSum);
    combine(seed, paths.size());
    return seed;
}

KnowledgeReport::KnowledgeReport(std::vector<Finding> findings, std::vector<Recommendation> recommendations,
                                 std::vector<Recommendation> hiddenRecommendations,
                                 std::vector<Finding> hiddenItems, uint64_t minimumSize,
                                 std::shared_ptr<const SpaceReport> space)
    : findings_(std::move(findings)), recommendations_(std::move(recommendations)),
      hiddenRecommendations_(std::move(hiddenRecommendations)), hiddenItems_(std::move(hiddenItems)),
      space_(std::move(space)), minimumSize_(minimumSize) {
    findingIndex_.reserve(findings_.size());
    for (size_t i = 0; i < findings_.size(); ++i)
        findingIndex_.emplace(findings_[i].node, i);
    for (const Recommendation& recommendation : recommendations_) {
        auto& set = recommendation.isCache ? recommendedCaches_ : recommended_;
        for (const Finding& item : recommendation.items)
            set.insert(item.node);
    }
}

const KnowledgeReport& KnowledgeReport::empty() {
    static const KnowledgeReport report;
    return report;
}

const Finding* KnowledgeReport::finding(NodeId node) const {
    auto it = findingIndex_.find(node);
    return it == findingIndex_.end() ? nullptr : &findings_[it->second];
}

std::optional<KnowledgeReport::Covering> KnowledgeReport::findingCovering(NodeId node,
                                                                          const FileTree& tree) const {
    std::optional<NodeId> current = node;
    while (current) {
        if (const Finding* found = finding(*current)) return Covering{found, *current != node};
        current = tree.parent(*current);
    }
    return std::nullopt;
}

bool KnowledgeReport::isRecommended(NodeId node, bool includeCaches) const {
    return recommended_.contains(node) || (includeCaches && recommendedCaches_.contains(node));
}

std::vector<Recommendation> KnowledgeReport::shownRecommendations(bool includeCaches) const {
    if (includeCaches) return recommendations_;
    std::vector<Recommendation> shown;
    for (const Recommendation& recommendation : recommendations_)
        if (!recommendation.isCache) shown.push_back(recommendation);
    return shown;
}

uint64_t KnowledgeReport::totalSize() const {
    uint64_t total = 0;
    for (const Recommendation& recommendation : recommendations_)
        total += recommendation.size;
    return total;
}

} // namespace quill
