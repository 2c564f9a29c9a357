#pragma once

#include "Knowledge/KnowledgeEnvironment.h"
#include "Knowledge/KnowledgeReport.h"
#include "Knowledge/Rule.h"
#include "Knowledge/SystemProbes.h"
#include "ScanCore/FileTree.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill {

// Decides whether matched items are stale, broken or orphaned. One value serves one analysis:
// the tools behind it are asked at most once, on first need.
class Detectors {
  public:
    Detectors(FileTree tree, KnowledgeEnvironment environment);

    // Runs one detector on a finding, which it may give issues, a subtitle and captures.
    // `days` absent: the detector's default. Never fails.
    void run(Rule::DetectorType type, std::optional<int64_t> days, Finding& finding);

    // Puts an older-version issue first on every finding whose family and version group hold
    // a newer version.
    static void markOlderVersions(std::vector<Finding>& findings);

    static std::optional<int64_t> defaultDays(Rule::DetectorType type);

    const FileTree& tree() const { return tree_; }
    const KnowledgeEnvironment& environment() const { return environment_; }

    // The latest modification date of a node and everything below it, leaving out `skipped`
    // and its subtree. Seconds since the epoch.
    int64_t newestModificationTime(NodeId start, std::optional<NodeId> skipped = std::nullopt);

  private:
    template <typename T> struct ProbeCache {
        bool asked = false;
        std::optional<T> value; // none after asking: the tool was unavailable
    };

    bool isOlder(Date date, int64_t days) const;
    bool isOlder(int64_t seconds, int64_t days) const;
    std::string homeAbbreviated(const std::string& path) const;
    const std::optional<std::map<std::string, SimulatorDevice>>& devices();
    const std::optional<std::vector<SimulatorRuntime>>& runtimes();
    const std::set<std::string>& usedSystemImages();
    void buildSubtreeNewest();

    void unused(int64_t days, Finding& finding);
    void projectUnused(int64_t days, Finding& finding);
    void checkSimulatorDevice(int64_t days, Finding& finding);
    void checkSimulatorRuntime(Finding& finding);
    void checkDerivedData(int64_t days, Finding& finding);
    void checkAndroidVirtualDevice(int64_t days, Finding& finding);
    void checkAndroidSystemImage(Finding& finding);
    void checkDeviceBackup(int64_t days, Finding& finding);
    void checkNvmDefault(Finding& finding);

    FileTree tree_;
    KnowledgeEnvironment environment_;
    ProbeCache<std::map<std::string, SimulatorDevice>> simulatorDevices_;
    ProbeCache<std::vector<SimulatorRuntime>> simulatorRuntimes_;
    std::optional<std::set<std::string>> usedSystemImages_;
    // Newest date of each node's subtree, built once on first need so that nested findings
    // cost one pass over the tree rather than a walk each.
    std::vector<int64_t> subtreeNewest_;
    bool subtreeNewestBuilt_ = false;
    struct NewestChildren {
        int64_t newest = INT64_MIN, second = INT64_MIN;
        NodeId newestChild = -1;
    };
    std::unordered_map<NodeId, NewestChildren> newestChildren_;
};

// The abbreviated month and the year in the user's locale ("Mar 2024" in English).
std::string formatMonthYear(Date date);
std::string formatMonthYear(Date date, const std::string& locale);
// The abbreviated date without time in a locale ("Mar 1, 2024" in English); the user's when empty.
std::string formatAbbreviatedDate(Date date, const std::string& locale = "");
// "59 days", "2 months", "a year", "2 years".
std::string formatAge(int64_t days);
// "API 34" for a path with a piece "android-34"; none without such a piece.
std::optional<std::string> androidAPILabel(std::string_view path);
// The rule's family, else its title with every placeholder and the white space before it removed.
std::string groupBaseTitle(const Rule& rule);

} // namespace quill
