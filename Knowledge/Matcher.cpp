#include "Knowledge/Matcher.h"

#include "Knowledge/UnicodeText.h"
#include "Platform/Utf8.h"

#include <algorithm>
#include <array>
#include <fnmatch.h>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

namespace quill {

namespace {

// The tree's name as UTF-8 text for expressions: the bytes themselves when they are valid.
std::string_view nameText(const FileTree& tree, NodeId node, std::string& storage) {
    std::string_view bytes = tree.nameBytes(node);
    if (isValidUtf8(bytes)) return bytes;
    storage = repairUtf8(bytes);
    return storage;
}

constexpr uint8_t searchComparable = 0x01;
constexpr uint8_t searchEnterable = 0x02;

Captures laidOver(const Captures& base, const Captures& added) {
    Captures result = base;
    for (const auto& [name, value] : added)
        result[name] = value;
    return result;
}

} // namespace

Matcher::Matcher(FileTree tree, std::vector<Rule> rules, std::string home)
    : tree_(std::move(tree)), rules_(std::move(rules)), home_(std::move(home)) {
    patterns_.reserve(rules_.size());
    patternLengths_.reserve(rules_.size());
    for (const Rule& rule : rules_) {
        std::vector<PathPattern> compiled;
        std::vector<int64_t> lengths;
        compiled.reserve(rule.paths.size());
        for (const std::string& path : rule.paths) {
            compiled.emplace_back(path, home_);
            lengths.push_back(graphemeCount(path));
        }
        patterns_.push_back(std::move(compiled));
        patternLengths_.push_back(std::move(lengths));
    }
    bool anyDepth = false;
    for (const auto& compiled : patterns_)
        for (const PathPattern& pattern : compiled)
            for (const auto& component : pattern.rest)
                anyDepth |= component.isAnyDepth();
    if (!anyDepth) return;
    // Every "**" pattern searches most folders of the tree, so what each search asks of a folder
    // is worked out once: is it a folder its parent still lists, and may the search enter it.
    std::optional<NodeId> library = tree_.nodeForPath(home_ + "/Library");
    const auto& kinds = tree_.kinds();
    const auto& flags = tree_.nodeFlags();
    searchClass_.assign(kinds.size(), 0);
    for (size_t node = 0; node < kinds.size(); ++node) {
        if (kinds[node] != NodeKind::directory || flags[node].contains(NodeFlags::removed)) continue;
        uint8_t searchClass = searchComparable;
        if (!(library && static_cast<NodeId>(node) == *library) &&
            !isHiddenOrPackage(tree_.nameBytes(static_cast<NodeId>(node))))
            searchClass |= searchEnterable;
        searchClass_[node] = searchClass;
    }
}

std::vector<Match> Matcher::matches() const {
    // Patterns that begin with "**" share one search per start node; the others walk alone.
    std::map<NodeId, std::vector<SharedSearch>> shared;
    std::map<std::pair<size_t, size_t>, std::pair<NodeId, size_t>> sharedSlot;
    for (size_t r = 0; r < rules_.size(); ++r)
        for (size_t p = 0; p < patterns_[r].size(); ++p) {
            const PathPattern& pattern = patterns_[r][p];
            if (pattern.rest.size() < 2 || !pattern.rest.front().isAnyDepth()) continue;
            std::vector<NodeId> starts = startNodes(pattern.anchor, pattern.rest);
            if (starts.empty()) continue;
            auto& searches = shared[starts.front()];
            sharedSlot[{r, p}] = {starts.front(), searches.size()};
            searches.push_back({&pattern, static_cast<int64_t>(r), {}});
        }
    for (auto& [start, searches] : shared)
        walkAnyDepthShared(start, searches);

    std::unordered_map<NodeId, std::pair<Match, int64_t>> best;
    for (size_t r = 0; r < rules_.size(); ++r) {
        for (size_t p = 0; p < patterns_[r].size(); ++p) {
            int64_t length = patternLengths_[r][p];
            std::vector<Match> found;
            if (auto slot = sharedSlot.find({r, p}); slot != sharedSlot.end()) {
                auto [start, index] = slot->second;
                found = std::move(shared[start][index].results); // accepted as they were found
            } else {
                found = matchPattern(patterns_[r][p], static_cast<int64_t>(r));
            }
            for (Match& match : found) {
                auto it = best.find(match.node);
                if (it != best.end() && it->second.second >= length) continue;
                NodeId node = match.node;
                if (it == best.end())
                    best.emplace(node, std::make_pair(std::move(match), length));
                else
                    it->second = {std::move(match), length};
            }
        }
    }
    std::vector<Match> result;
    result.reserve(best.size());
    for (auto& [node, entry] : best)
        result.push_back(std::move(entry.first));
    std::sort(result.begin(), result.end(), [](const Match& a, const Match& b) { return a.node < b.node; });
    return result;
}

std::vector<NodeId> Matcher::startNodes(const std::string& anchor,
                                        const std::vector<PathPattern::Component>& rest) const {
    if (auto node = tree_.nodeForPath(anchor)) return {*node};
    // A tree scanned through the data volume's own mount path. "/" + "/" must not become "//".
    std::string dataPath =
        anchor == "/" ? std::string("/System/Volumes/Data") : "/System/Volumes/Data" + anchor;
    if (auto node = tree_.nodeForPath(dataPath)) return {*node};
    std::string prefix = anchor == "/" ? anchor : anchor + "/";
    if (!rest.empty() && rest.front().isAnyDepth() && tree_.rootPath().starts_with(prefix)) return {0};
    return {};
}

std::vector<Match> Matcher::matchPattern(const PathPattern& pattern, int64_t ruleIndex) const {
    std::vector<Match> results;
    for (NodeId start : startNodes(pattern.anchor, pattern.rest))
        walk(pattern.rest, 0, start, Captures{}, std::string(), ruleIndex, results);
    std::erase_if(results, [this](const Match& match) { return !accepts(match); });
    return results;
}

void Matcher::walk(const std::vector<PathPattern::Component>& rest, size_t index, NodeId node,
                   const Captures& captures, std::string versionGroup, int64_t ruleIndex,
                   std::vector<Match>& results) const {
    if (index == rest.size()) {
        // The scanned folder itself is matched only by a pattern that is its anchor alone.
        if (node == 0 && !rest.empty()) return;
        results.push_back(Match{node, ruleIndex, captures, std::move(versionGroup)});
        return;
    }
    const PathPattern::Component& component = rest[index];
    switch (component.kind) {
    case PathPattern::Component::Kind::literal:
        if (auto child = tree_.childNamed(node, component.text))
            walk(rest, index + 1, *child, captures, component.text, ruleIndex, results);
        return;
    case PathPattern::Component::Kind::pattern: {
        std::string storage;
        for (NodeId child : tree_.children(node)) {
            auto named = matchName(component, nameText(tree_, child, storage));
            if (!named) continue;
            walk(rest, index + 1, child, laidOver(captures, named->captures), std::move(named->text),
                 ruleIndex, results);
        }
        return;
    }
    case PathPattern::Component::Kind::anyDepth:
        walkAnyDepth(node, rest, index + 1, captures, ruleIndex, results);
        return;
    }
}

void Matcher::walkAnyDepth(NodeId start, const std::vector<PathPattern::Component>& rest, size_t next,
                           const Captures& captures, int64_t ruleIndex, std::vector<Match>& results) const {
    const PathPattern::Component& component = rest[next];
    // The children of a folder are a contiguous id range; a removed child stays in the range with
    // the removed flag, which its search class leaves out, so the range serves as FileTree::children.
    const auto& firstChildren = tree_.firstChildren();
    const auto& childCounts = tree_.childCounts();
    std::vector<NodeId> stack{start};
    std::vector<Match> found;
    std::string storage;
    while (!stack.empty()) {
        NodeId current = stack.back();
        stack.pop_back();
        NodeId first = firstChildren[current];
        NodeId end = first + childCounts[current];
        for (NodeId child = first; child < end; ++child) {
            uint8_t searchClass = searchClass_[child];
            if (!(searchClass & searchComparable)) continue; // files, links, other items, removed nodes
            found.clear();
            if (component.isLiteral()) {
                if (tree_.nameEquals(child, component.text))
                    walk(rest, next + 1, child, captures, component.text, ruleIndex, found);
            } else if (auto named = matchName(component, nameText(tree_, child, storage))) {
                walk(rest, next + 1, child, laidOver(captures, named->captures), std::move(named->text),
                     ruleIndex, found);
            }
            bool matched = false;
            for (Match& match : found)
                if (accepts(match)) {
                    results.push_back(std::move(match));
                    matched = true;
                }
            if (!matched && (searchClass & searchEnterable)) stack.push_back(child);
        }
    }
}

void Matcher::walkAnyDepthShared(NodeId start, std::vector<SharedSearch>& searches) const {
    using Active = std::vector<uint32_t>; // indices into searches, ascending
    std::unordered_map<std::string_view, std::vector<uint32_t>> byLiteral;
    std::vector<uint32_t> byExpression;
    auto all = std::make_shared<Active>();
    for (uint32_t i = 0; i < searches.size(); ++i) {
        const PathPattern::Component& component = searches[i].pattern->rest[1];
        if (component.isLiteral())
            byLiteral[component.text].push_back(i);
        else
            byExpression.push_back(i);
        all->push_back(i);
    }
    const auto& firstChildren = tree_.firstChildren();
    const auto& childCounts = tree_.childCounts();
    std::vector<std::pair<NodeId, std::shared_ptr<const Active>>> stack{{start, all}};
    std::vector<Match> found;
    std::vector<uint32_t> candidates, matchedHere;
    std::string storage;
    while (!stack.empty()) {
        auto [current, active] = std::move(stack.back());
        stack.pop_back();
        NodeId first = firstChildren[current];
        NodeId end = first + childCounts[current];
        for (NodeId child = first; child < end; ++child) {
            uint8_t searchClass = searchClass_[child];
            if (!(searchClass & searchComparable)) continue;
            candidates.clear();
            if (auto named = byLiteral.find(tree_.nameBytes(child)); named != byLiteral.end())
                candidates = named->second;
            candidates.insert(candidates.end(), byExpression.begin(), byExpression.end());
            matchedHere.clear();
            for (uint32_t i : candidates) {
                if (!std::binary_search(active->begin(), active->end(), i)) continue;
                SharedSearch& search = searches[i];
                const auto& rest = search.pattern->rest;
                const PathPattern::Component& component = rest[1];
                found.clear();
                if (component.isLiteral()) {
                    walk(rest, 2, child, Captures{}, component.text, search.ruleIndex, found);
                } else if (auto named = matchName(component, nameText(tree_, child, storage))) {
                    walk(rest, 2, child, named->captures, std::move(named->text), search.ruleIndex, found);
                }
                bool matched = false;
                for (Match& match : found)
                    if (accepts(match)) {
                        search.results.push_back(std::move(match));
                        matched = true;
                    }
                if (matched) matchedHere.push_back(i);
            }
            if (!(searchClass & searchEnterable)) continue;
            if (matchedHere.empty()) {
                stack.emplace_back(child, active);
                continue;
            }
            auto rest = std::make_shared<Active>();
            std::sort(matchedHere.begin(), matchedHere.end());
            std::set_difference(active->begin(), active->end(), matchedHere.begin(), matchedHere.end(),
                                std::back_inserter(*rest));
            if (!rest->empty()) stack.emplace_back(child, std::move(rest));
        }
    }
}

std::optional<Matcher::NameMatch> Matcher::matchName(const PathPattern::Component& component,
                                                     std::string_view name) {
    auto ranges = component.expression->match(name);
    if (!ranges) return std::nullopt;
    NameMatch result;
    std::vector<RegularExpression::Range> noted;
    for (size_t i = 0; i < component.captureNames.size(); ++i) {
        int group = component.captureGroups[i];
        if (group < 0 || static_cast<size_t>(group) >= ranges->size()) continue;
        const auto& range = (*ranges)[group];
        if (!range.matched()) continue;
        result.captures[component.captureNames[i]] =
            std::string(name.substr(range.begin, range.end - range.begin));
        noted.push_back(range);
    }
    std::sort(noted.begin(), noted.end(), [](const auto& a, const auto& b) { return a.begin > b.begin; });
    result.text = std::string(name);
    for (const auto& range : noted)
        result.text.replace(range.begin, range.end - range.begin, "#");
    return result;
}

bool Matcher::accepts(const Match& match) const {
    const Rule& rule = rules_[match.ruleIndex];
    if (rule.kind) {
        NodeKind kind = tree_.kind(match.node);
        if (*rule.kind == Rule::Kind::directory && kind != NodeKind::directory) return false;
        if (*rule.kind == Rule::Kind::file && kind != NodeKind::file) return false;
    }
    if (!rule.requiresSibling || rule.requiresSibling->empty()) return true;
    auto parent = tree_.parent(match.node);
    if (!parent) return false;
    std::string sibling;
    for (const std::string& name : *rule.requiresSibling) {
        if (name.find('/') != std::string::npos) {
            // A marker inside a sibling folder, such as obj/project.assets.json: exact names.
            std::optional<NodeId> current = parent;
            size_t start = 0;
            while (current && start <= name.size()) {
                size_t slash = std::min(name.find('/', start), name.size());
                if (slash > start) current = tree_.childNamed(*current, name.substr(start, slash - start));
                start = slash + 1;
            }
            if (current) return true;
        } else if (name.find('*') != std::string::npos) {
            for (NodeId child : tree_.children(*parent)) {
                sibling.assign(tree_.nameBytes(child));
                if (fnmatch(name.c_str(), sibling.c_str(), 0) == 0) return true;
            }
        } else if (tree_.childNamed(*parent, name)) {
            return true;
        }
    }
    return false;
}

bool Matcher::isHiddenOrPackage(std::string_view name) {
    if (name.starts_with(".")) return true;
    static constexpr std::array<std::string_view, 8> packageSuffixes{
        ".app",           ".framework",    ".bundle", ".xcarchive",
        ".photoslibrary", ".musiclibrary", ".appex",  ".plugin"};
    for (std::string_view suffix : packageSuffixes)
        if (name.ends_with(suffix)) return true;
    return false;
}

} // namespace quill
