/*
 * Turns places that rules matched in a scanned tree into messages a user can act on. run() picks
 * the detector for a type, and that detector may fill in the finding's subtitle, captures, issues
 * or inUse mark. Modification times come from the scanned tree, while property lists, settings
 * files and simulator lists are read from the system. Answers shared by many findings are worked
 * out on first use and kept in the Detectors object. markOlderVersions compares findings with each
 * other, so it belongs after the single detectors: it leaves out those that checkNvmDefault marked
 * as in use.
 */
#include "Knowledge/Detectors.h"

#include "Knowledge/PropertyList.h"
#include "Knowledge/Template.h"
#include "Knowledge/Version.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unordered_map>

namespace quill {

namespace {

// Separates the parts of a subtitle, as in "Pixel 7 · API 34". It is a string_view, so callers
// wrap it in std::string to join it with +.
constexpr std::string_view dot = " \u00B7 ";

// The message speaks of the one finding. The group title and reason are worded for a set of them,
// so they should hold nothing that differs between findings of a group.
Issue makeIssue(Issue::Kind kind, std::string message, std::string groupTitle,
                std::optional<std::string> groupReason) {
    Issue issue;
    issue.kind = kind;
    issue.message = std::move(message);
    issue.groupTitle = std::move(groupTitle);
    issue.groupReason = std::move(groupReason);
    return issue;
}

// stat follows links, so a link whose target is gone counts as missing.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Strips slashes at both ends and keeps inner ones: "system-images/android-34/google_apis/x86_64/"
// loses just its last character. Image folders from different settings files become comparable
// this way.
std::string trimmedOfSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

std::string underscoresAsSpaces(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// None when the file can't be read, can't be parsed or holds something other than a dictionary at
// its top, so callers can look up keys right away.
std::optional<PropertyList> readPropertyList(const std::string& path) {
    auto bytes = readSmallFile(path);
    if (!bytes) return std::nullopt;
    auto list = PropertyList::parse(*bytes);
    if (!list || !list->dictionary()) return std::nullopt;
    return list;
}

// The pointer leads into the finding's own captures and is null when the rule captured nothing
// under that name. It must not be kept beyond the life of that entry.
const std::string* capture(const Finding& finding, std::string_view name) {
    auto found = finding.captures.find(name);
    return found == finding.captures.end() ? nullptr : &found->second;
}

// ICU counts time in milliseconds since 1970, held in a floating-point number.
UDate icuDate(Date date) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// A null format is what the two functions below return when ICU can't make one; the date then
// becomes an empty text instead of a crash.
std::string formatWith(icu::DateFormat* format, Date date) {
    if (!format) return {};
    icu::UnicodeString text;
    format->format(icuDate(date), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// Formatters are costly to make and not safe to share between threads: one per thread and locale.
icu::DateFormat* monthYearFormat(const std::string& localeName) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    // Looking the name up creates an empty slot. The failure returns below leave it empty, so a
    // later call tries again.
    auto& slot = formats[localeName];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // The empty name means the default locale. Its formatter is stored under "", so a thread
        // keeps the default it met at its first call.
        icu::Locale locale = localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) return nullptr;
        // "yMMM" asks for a year and a short month without fixing their order; the generator
        // returns the pattern the locale uses, which for English gives "Mar 2024".
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMM"), status);
        if (U_FAILURE(status)) return nullptr;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return nullptr;
        slot = std::move(format);
    }
    return slot.get();
}

icu::DateFormat* abbreviatedDateFormat(const std::string& localeName) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    auto& slot = formats[localeName];
    if (!slot) {
        icu::Locale locale = localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
        // ICU returns null when it can't make the format. The slot then stays empty and formatWith
        // yields an empty text.
        slot.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    }
    return slot.get();
}

// The ASCII characters that \s stands for in the pattern quoted in groupBaseTitle. Unlike
// std::isspace, this does not depend on the C locale and accepts negative char values.
bool isRegexSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// The empty locale name selects the default locale.
std::string formatMonthYear(Date date) {
    return formatMonthYear(date, "");
}

std::string formatMonthYear(Date date, const std::string& locale) {
    return formatWith(monthYearFormat(locale), date);
}

std::string formatAbbreviatedDate(Date date, const std::string& locale) {
    return formatWith(abbreviatedDateFormat(locale), date);
}

// Whole years are tested first, or 730 would read "24 months" instead of "2 years". Otherwise a
// month counts as 30 days and the rest is cut off: 180 gives "6 months" and 400 gives "13 months".
// Below 60 the days are named as they are.
std::string formatAge(int64_t days) {
    if (days >= 365 && days % 365 == 0) return days == 365 ? "a year" : std::to_string(days / 365) + " years";
    if (days >= 60) return std::to_string(days / 30) + " months";
    return std::to_string(days) + " days";
}

// Looks at the path piece by piece and takes the first that starts with "android-":
// "system-images/android-34/google_apis" gives "API 34". What follows the prefix is copied
// unchanged, so it need not be a number.
std::optional<std::string> androidAPILabel(std::string_view path) {
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        if (piece.starts_with("android-")) return "API " + std::string(piece.substr(8));
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away
        // and the last piece would be looked at forever.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return std::nullopt;
}

// The family name wins. Otherwise placeholders are cut from the title together with the space
// before them, so that findings with different captures share one title: "Python {version} cache"
// becomes "Python cache".
std::string groupBaseTitle(const Rule& rule) {
    if (rule.family) return *rule.family;
    // The title without every match of \s*\{[^}]+\}.
    const std::string& title = rule.title;
    std::string result;
    size_t copiedUpTo = 0; // source position after the last removed match
    for (size_t at = 0; at < title.size(); ++at) {
        if (title[at] != '{') continue;
        size_t close = title.find('}', at + 1);
        // An opening brace without a closing one, or an empty "{}", does not fit the pattern and
        // stays in the title as text.
        if (close == std::string::npos || close == at + 1) continue;
        size_t start = at;
        // Steps back over the space before the brace, but not into what an earlier match removed.
        // In "{a} {b}" the second match takes the space between them and stops there.
        while (start > copiedUpTo && isRegexSpace(title[start - 1]))
            --start;
        result.append(title, copiedUpTo, start - copiedUpTo);
        copiedUpTo = close + 1;
        // The loop's own step then moves on to the character after the closing brace.
        at = close;
    }
    // The text after the last placeholder, or the entire title if it had none.
    result.append(title, copiedUpTo);
    return result;
}

Detectors::Detectors(FileTree tree, KnowledgeEnvironment environment)
    : tree_(std::move(tree)), environment_(std::move(environment)) {}

// The age limits used when a rule names none. No value means that the detector doesn't go by age.
std::optional<int64_t> Detectors::defaultDays(Rule::DetectorType type) {
    using Type = Rule::DetectorType;
    switch (type) {
    case Type::unused:
    case Type::simulatorDevice:
    case Type::androidVirtualDevice:
        return 180;
    case Type::projectUnused:
        return 90;
    case Type::derivedData:
        return 60;
    case Type::deviceBackup:
        return 365;
    case Type::olderVersion:
    case Type::simulatorRuntime:
    case Type::androidSystemImage:
    case Type::nvmDefault:
        return std::nullopt;
    }
    // The switch has no default branch, so a compiler can warn when a new type is missing from it.
    // This return serves values outside the enumeration.
    return std::nullopt;
}

void Detectors::run(Rule::DetectorType type, std::optional<int64_t> days, Finding& finding) {
    // Days given by the rule win, even 0. For detectors without an age limit the value becomes 0,
    // and none of them receives it.
    const int64_t effective = days ? *days : defaultDays(type).value_or(0);
    using Type = Rule::DetectorType;
    switch (type) {
    case Type::olderVersion:
        return; // the pass over all findings does it
    case Type::unused:
        return unused(effective, finding);
    case Type::projectUnused:
        return projectUnused(effective, finding);
    case Type::simulatorDevice:
        return checkSimulatorDevice(effective, finding);
    case Type::simulatorRuntime:
        return checkSimulatorRuntime(finding);
    case Type::derivedData:
        return checkDerivedData(effective, finding);
    case Type::androidVirtualDevice:
        return checkAndroidVirtualDevice(effective, finding);
    case Type::androidSystemImage:
        return checkAndroidSystemImage(finding);
    case Type::deviceBackup:
        return checkDeviceBackup(effective, finding);
    case Type::nvmDefault:
        return checkNvmDefault(finding);
    }
}

// Age is measured against the environment's fixed "now", so results don't shift during a run. The
// comparison is strict: with a limit of 180 days, exactly 15552000 seconds is not yet older. A
// date in the future gives a negative age and doesn't count as old.
bool Detectors::isOlder(Date date, int64_t days) const {
    const double seconds = std::chrono::duration<double>(environment_.now - date).count();
    return seconds > static_cast<double>(days) * 86400.0;
}

// For modification times from the tree, which are seconds since 1970.
bool Detectors::isOlder(int64_t seconds, int64_t days) const {
    return isOlder(Date(std::chrono::seconds(seconds)), days);
}

// The character after the home folder must be a slash. With /home/ann as home, /home/ann/src
// becomes ~/src, while /home/anna/src and /home/ann itself stay as they are.
std::string Detectors::homeAbbreviated(const std::string& path) const {
    const std::string& home = environment_.home;
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

// Works out the newest modification time of each subtree in one pass over the tree. This relies on
// parents having smaller ids than their children; if that doesn't hold, subtreeNewest_ stays empty
// and newestModificationTime walks the tree instead.
void Detectors::buildSubtreeNewest() {
    // Set before the check below, so a tree with unordered ids is not examined again at each
    // request.
    subtreeNewestBuilt_ = true;
    const NodeId count = tree_.nodeCount();
    const auto& parents = tree_.parentIDs();
    for (NodeId node = 1; node < count; ++node)
        if (parents[node] >= node) return; // ids not ordered parent first: walk each time instead
    const auto& flags = tree_.nodeFlags();
    subtreeNewest_.resize(static_cast<size_t>(count));
    // Every node starts with its own time; the pass below then raises folders to the newest time
    // found beneath them.
    for (NodeId node = 0; node < count; ++node)
        subtreeNewest_[node] = tree_.modificationTime(node);
    // Going from the highest id down, a folder has received the times of its children before it
    // hands its own on. Say the root has time 10, folder 1 in it 20 and file 2 in that folder 50:
    // file 2 lifts folder 1 to 50, which then lifts the root to 50.
    for (NodeId node = count - 1; node > 0; --node) {
        // A removed node is no longer among its parent's children.
        if (flags[node].contains(NodeFlags::removed)) continue;
        int64_t& parent = subtreeNewest_[parents[node]];
        parent = std::max(parent, subtreeNewest_[node]);
    }
}

// The newest time of start and what lies below it, leaving out the subtree of skipped if one is
// given. The prepared times answer directly when nothing is skipped, and the two newest children
// do when a direct child is. Other cases take the walk at the end.
int64_t Detectors::newestModificationTime(NodeId start, std::optional<NodeId> skipped) {
    if (!subtreeNewestBuilt_) buildSubtreeNewest();
    int64_t newest = tree_.modificationTime(start);
    if (!subtreeNewest_.empty()) {
        if (!skipped) return subtreeNewest_[start];
        if (tree_.parent(*skipped) == start) {
            // The two newest children of a folder, kept so that many matched siblings cost one
            // pass over the folder rather than one each.
            auto [slot, fresh] = newestChildren_.try_emplace(start);
            NewestChildren& best = slot->second;
            // Filled at the first request for this folder; later requests for its other children
            // reuse the result.
            if (fresh) {
                for (NodeId child : tree_.children(start)) {
                    const int64_t date = subtreeNewest_[child];
                    // A negative newestChild means that no child has been seen yet. With children
                    // of times 30, 50 and 40, newest ends as 50 and second as 40. Two children
                    // that share the newest time fill both places, so skipping either still gives
                    // that time.
                    if (best.newestChild < 0 || date > best.newest) {
                        best.second = best.newest;
                        best.newest = date;
                        best.newestChild = child;
                    } else if (date > best.second) {
                        best.second = date;
                    }
                }
            }
            // Without children the folder's own time is the answer.
            if (best.newestChild < 0) return newest;
            // Leaving out the newest child lets the second one count; leaving out another changes
            // nothing. The folder's own time takes part in both cases.
            return std::max(newest, best.newestChild == *skipped ? best.second : best.newest);
        }
    }
    // An explicit stack instead of recursion, so the depth of the tree doesn't use up the call
    // stack.
    std::vector<NodeId> stack{start};
    while (!stack.empty()) {
        NodeId node = stack.back();
        stack.pop_back();
        for (NodeId child : tree_.children(node)) {
            // Neither the time of the skipped node nor anything below it is looked at.
            if (skipped && child == *skipped) continue;
            newest = std::max(newest, tree_.modificationTime(child));
            if (tree_.kind(child) == NodeKind::directory) stack.push_back(child);
        }
    }
    return newest;
}

// The asked flag is separate from the value, so that "no answer" is remembered as well and a tool
// that is missing or failed is not started anew for the next finding.
const std::optional<std::map<std::string, SimulatorDevice>>& Detectors::devices() {
    if (!simulatorDevices_.asked) {
        simulatorDevices_.asked = true;
        if (SystemProbes::hasSimctl(environment_))
            simulatorDevices_.value = SystemProbes::simulatorDevices(environment_);
    }
    return simulatorDevices_.value;
}

// Remembered in the same way as devices(), but asked separately, so the list of runtimes is
// fetched only when a runtime is being judged.
const std::optional<std::vector<SimulatorRuntime>>& Detectors::runtimes() {
    if (!simulatorRuntimes_.asked) {
        simulatorRuntimes_.asked = true;
        if (SystemProbes::hasSimctl(environment_))
            simulatorRuntimes_.value = SystemProbes::simulatorRuntimes(environment_);
    }
    return simulatorRuntimes_.value;
}

// The system image folders named in the settings of the emulators under the home folder, read
// once. Without that folder the set is empty, and then no image counts as used.
const std::set<std::string>& Detectors::usedSystemImages() {
    if (!usedSystemImages_) {
        usedSystemImages_.emplace();
        const std::string folder = environment_.home + "/.android/avd";
        std::vector<std::string> entries;
        if (DIR* listing = ::opendir(folder.c_str())) {
            while (dirent* entry = ::readdir(listing)) {
                std::string_view name = entry->d_name;
                // The length check leaves out an entry called just ".avd", which has no emulator
                // name.
                if (name.size() > 4 && name.ends_with(".avd")) entries.emplace_back(name);
            }
            ::closedir(listing);
        }
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries) {
            // The emulators' own folder, not a scanned one: a linked ~/.android must still count,
            // or every system image would look unused.
            auto config = readKeyValueFile(folder + "/" + entry + "/config.ini", FolderLinks::followed);
            if (!config) continue;
            // The setting may end in a slash. Trimmed, it has the same form as the key that
            // checkAndroidSystemImage builds.
            if (auto image = config->find("image.sysdir.1"); image != config->end())
                usedSystemImages_->insert(trimmedOfSlashes(image->second));
        }
    }
    return *usedSystemImages_;
}

void Detectors::unused(int64_t days, Finding& finding) {
    const int64_t newest = newestModificationTime(finding.node);
    // The newest time in the whole subtree decides, so a single recently changed file keeps the
    // finding from being reported.
    if (!isOlder(newest, days)) return;
    // The group title names the limit and not the actual age, so findings of one rule come under
    // the same title whatever their dates.
    finding.issues.push_back(makeIssue(
        Issue::Kind::unused, "Unchanged since " + formatMonthYear(Date(std::chrono::seconds(newest))),
        groupBaseTitle(finding.rule) + " unchanged for " + formatAge(days), std::nullopt));
}

// Judges the folder around the finding, since what matters is whether the project is still being
// worked on.
void Detectors::projectUnused(int64_t days, Finding& finding) {
    const auto parent = tree_.parent(finding.node);
    if (!parent) return;
    // The finding itself is left out, because its own recent files would otherwise make an idle
    // project look active.
    const int64_t newest = newestModificationTime(*parent, finding.node);
    if (!isOlder(newest, days)) return;
    // A subtitle that is already set is kept; otherwise the project's folder tells the user which
    // project is meant.
    if (!finding.subtitle) finding.subtitle = homeAbbreviated(tree_.path(*parent));
    std::optional<std::string> reason;
    // The rule's advice becomes the group's reason, with its placeholders filled from the
    // captures. Without advice there is no reason.
    if (finding.rule.advice) reason = expandTemplate(*finding.rule.advice, finding.captures).text;
    finding.issues.push_back(makeIssue(
        Issue::Kind::unused, "Project unchanged since " + formatMonthYear(Date(std::chrono::seconds(newest))),
        groupBaseTitle(finding.rule) + " in projects untouched for " + formatAge(days), std::move(reason)));
}

void Detectors::checkSimulatorDevice(int64_t days, Finding& finding) {
    const std::string name = tree_.name(finding.node);
    // The folder's name is the simulator's identifier. It replaces an earlier capture of that
    // name, if there is one.
    finding.captures.insert_or_assign("udid", name);
    const auto& known = devices();
    // No list and an empty list differ. With an empty one the folder is a leftover; with none
    // nothing can be said about it, so the code below the block just looks for a name to show.
    if (known) {
        auto found = known->find(name);
        if (found == known->end()) {
            finding.subtitle = "Unknown simulator";
            finding.issues.push_back(makeIssue(Issue::Kind::leftover, "Not known to Xcode",
                                               "Leftover simulator folders",
                                               "Folders of simulators Xcode no longer lists, usually left "
                                               "behind when a simulator was deleted."));
            return;
        }
        const SimulatorDevice& device = found->second;
        finding.subtitle =
            device.name + std::string(dot) + SystemProbes::runtimeName(device.runtimeIdentifier);
        // Being unavailable goes before being old, so a simulator gets at most one of the two
        // issues. One without a known last use is not reported as unused.
        if (!device.isAvailable) {
            finding.issues.push_back(makeIssue(Issue::Kind::unavailable,
                                               device.availabilityError.value_or("Unavailable"),
                                               "Unavailable simulators",
                                               "Their runtime is no longer installed, so they can't start. "
                                               "`xcrun simctl delete unavailable` removes all of them."));
        } else if (device.lastUsed && isOlder(*device.lastUsed, days)) {
            finding.issues.push_back(
                makeIssue(Issue::Kind::unused, "Last used " + formatMonthYear(*device.lastUsed),
                          "Simulators not used for " + formatAge(days),
                          "Deleting a simulator removes its installed apps and data; Xcode can "
                          "create a fresh one any time."));
        }
        return;
    }
    // Without a device list the folder's own property list still supplies a name and runtime for
    // the subtitle. No issue is raised on this path.
    auto plist = readPropertyList(tree_.bytePath(finding.node) + "/device.plist");
    if (!plist) return;
    const std::string* deviceName = plist->stringAt("name");
    if (!deviceName) return;
    std::string subtitle = *deviceName;
    if (const std::string* runtime = plist->stringAt("runtime"))
        subtitle += std::string(dot) + SystemProbes::runtimeName(*runtime);
    finding.subtitle = std::move(subtitle);
}

void Detectors::checkSimulatorRuntime(Finding& finding) {
    const auto& installed = runtimes();
    if (!installed) return;
    const std::string path = tree_.path(finding.node);
    const SimulatorRuntime* runtime = nullptr;
    for (const auto& candidate : *installed) {
        // The finding may be the runtime itself or a folder that contains it. The added slash
        // keeps a folder "iOS" from matching a runtime under "iOS2".
        if (candidate.path == path || candidate.path.starts_with(path + "/")) {
            runtime = &candidate;
            break;
        }
    }
    if (!runtime) return;
    finding.captures.insert_or_assign("identifier", runtime->identifier);
    finding.subtitle = SystemProbes::runtimeName(runtime->runtimeIdentifier) + " (" + runtime->build + ")";
    const auto& known = devices();
    // Without the device list it is unknown whether a simulator uses the runtime, so no issue is
    // raised.
    if (!known) return;
    // One simulator with this runtime is enough to keep it, whether or not that simulator is
    // available.
    for (const auto& [udid, device] : *known)
        if (device.runtimeIdentifier == runtime->runtimeIdentifier) return;
    // The last use is added to the message when it is known, but it doesn't decide whether the
    // issue is raised.
    finding.issues.push_back(
        makeIssue(Issue::Kind::notUsedByAnything,
                  runtime->lastUsed ? "No simulator uses it; last used " + formatMonthYear(*runtime->lastUsed)
                                    : "No simulator uses it",
                  "Simulator runtimes no simulator uses",
                  "Each runtime takes several gigabytes. Xcode can download it again under Settings \u203A "
                  "Components."));
}

void Detectors::checkDerivedData(int64_t days, Finding& finding) {
    auto plist = readPropertyList(tree_.bytePath(finding.node) + "/info.plist");
    if (!plist) return;
    // Without a recorded workspace the missing-project check is passed over and the date below
    // decides alone.
    if (const std::string* workspace = plist->stringAt("WorkspacePath")) {
        finding.subtitle = homeAbbreviated(*workspace);
        // A project that is gone ends the check, so its build data isn't also reported as old.
        if (!exists(*workspace)) {
            finding.issues.push_back(makeIssue(
                Issue::Kind::missingProject, "Project no longer exists", "Build data of deleted projects",
                "The projects these were built from are gone, so nothing will use "
                "them again."));
            return;
        }
    }
    const PropertyList* accessed = (*plist)["LastAccessedDate"];
    // The entry may be missing or hold something other than a date; in both cases nothing is
    // reported as old.
    if (accessed && accessed->date() && isOlder(*accessed->date(), days)) {
        finding.issues.push_back(
            makeIssue(Issue::Kind::unused, "Last opened " + formatMonthYear(*accessed->date()),
                      "Build data of projects not opened for " + formatAge(days),
                      "Xcode rebuilds it the next time the project is built, which then takes "
                      "longer once."));
    }
}

void Detectors::checkAndroidVirtualDevice(int64_t days, Finding& finding) {
    auto config = readKeyValueFile(tree_.bytePath(finding.node) + "/config.ini");
    // Gives none both for a missing key and for a config.ini that couldn't be read, so the steps
    // below need no separate check for the file.
    auto value = [&](const char* key) -> std::optional<std::string> {
        if (!config) return std::nullopt;
        auto found = config->find(key);
        return found == config->end() ? std::nullopt : std::optional(found->second);
    };
    std::string displayName;
    if (auto configured = value("avd.ini.displayname")) {
        displayName = *configured;
    } else {
        // Without a configured display name, the captured name or else the folder's name is made
        // readable: "Pixel_7_API_34" is shown as "Pixel 7 API 34". A configured name is shown
        // unchanged.
        const std::string* name = capture(finding, "name");
        displayName = underscoresAsSpaces(name ? *name : tree_.name(finding.node));
    }
    const auto imageFolder = value("image.sysdir.1");
    std::string subtitle = displayName;
    if (imageFolder)
        if (auto label = androidAPILabel(*imageFolder)) subtitle += std::string(dot) + *label;
    finding.subtitle = std::move(subtitle);

    const std::string& sdk = environment_.androidSDK;
    // A missing image means something only if the SDK folder itself is there. Without that check,
    // a moved or unknown SDK would make every emulator with a configured image look broken.
    if (imageFolder && exists(sdk) && !exists(sdk + "/" + *imageFolder)) {
        finding.issues.push_back(
            makeIssue(Issue::Kind::cannotStart,
                      "Its system image (" + trimmedOfSlashes(*imageFolder) + ") isn't installed",
                      "Emulators that can't start",
                      "Their system image was removed, so they no longer start. Delete them in "
                      "Android Studio's Device Manager."));
        // An emulator that can't start isn't also reported as unused.
        return;
    }
    // The newest change in the emulator's folder stands in for its last start.
    const int64_t newest = newestModificationTime(finding.node);
    if (isOlder(newest, days)) {
        finding.issues.push_back(makeIssue(
            Issue::Kind::unused, "Not started since " + formatMonthYear(Date(std::chrono::seconds(newest))),
            "Emulators not used for " + formatAge(days),
            "Each emulator keeps its own disk images and snapshots. Delete unused ones in Android Studio's "
            "Device "
            "Manager."));
    }
}

void Detectors::checkAndroidSystemImage(Finding& finding) {
    const auto& used = usedSystemImages();
    const std::string* api = capture(finding, "api");
    const std::string* tag = capture(finding, "tag");
    const std::string* abi = capture(finding, "abi");
    // All three captures are needed to name the image; without them it can't be looked up and is
    // left alone.
    if (!api || !tag || !abi) return;
    finding.subtitle = *api + std::string(dot) + underscoresAsSpaces(*tag) + std::string(dot) + *abi;
    // The key uses the tag as captured, while the subtitle shows spaces for its underscores. With
    // android-34, google_apis and x86_64 it reads "system-images/android-34/google_apis/x86_64",
    // the form usedSystemImages() stores.
    if (!used.contains("system-images/" + *api + "/" + *tag + "/" + *abi)) {
        finding.issues.push_back(makeIssue(Issue::Kind::notUsedByAnything, "No emulator uses it",
                                           "System images no emulator uses",
                                           "Android Studio downloads a system image again when you create an "
                                           "emulator that needs it."));
    }
}

void Detectors::checkDeviceBackup(int64_t days, Finding& finding) {
    auto plist = readPropertyList(tree_.bytePath(finding.node) + "/Info.plist");
    if (!plist) return;
    const std::string* name = plist->stringAt("Device Name");
    if (!name) name = plist->stringAt("Display Name");
    const PropertyList* dateValue = (*plist)["Last Backup Date"];
    // Null when the entry is missing or isn't a date. The subtitle then shows the name alone, and
    // the backup isn't judged by age.
    const Date* date = dateValue ? dateValue->date() : nullptr;
    std::string subtitle;
    if (name) subtitle = *name;
    if (date) {
        if (!subtitle.empty() || name) subtitle += dot;
        subtitle += "backed up " + formatAbbreviatedDate(*date);
    }
    finding.subtitle = std::move(subtitle);
    if (date && isOlder(*date, days)) {
        finding.issues.push_back(
            makeIssue(Issue::Kind::unused, "Last backup " + formatMonthYear(*date),
                      "Device backups older than " + formatAge(days),
                      "Old backups of devices you may no longer have. Check in the file manager (select "
                      "the device \u203A Manage Backups) before deleting."));
    }
}

namespace {

// Files read by checkNvmDefault may end in a newline, which would otherwise become part of the
// next file name. Text of nothing but white space becomes empty.
std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// The dotted numbers of a version text such as "v18", "18.17" or "v18.17.0"; none otherwise.
std::optional<Version> nodeVersion(std::string_view text) {
    if (text.starts_with("v")) text.remove_prefix(1);
    // Alias names such as "lts/iron" and "node" fail here, which is how the caller tells them from
    // version numbers.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    return Version::parse(text);
}

// Whether every part of `prefix` equals the part of `version` at its position.
bool versionStartsWith(const Version& version, const Version& prefix) {
    if (prefix.parts.size() > version.parts.size()) return false;
    return std::equal(prefix.parts.begin(), prefix.parts.end(), version.parts.begin());
}

} // namespace

// nvm's default alias names a version prefix ("18", "v20.11.1"), another alias ("lts/iron",
// "lts/*") or "node"; nvm runs the newest installed version that fits it.
void Detectors::checkNvmDefault(Finding& finding) {
    // Climbs from versions/node/v18.17.0 to the folder that holds both versions and alias. Each
    // step may run out at the top of the tree, and then nothing is marked.
    auto versions = tree_.parent(finding.node); // versions/node
    auto versionsRoot = versions ? tree_.parent(*versions) : std::nullopt;
    auto nvmRoot = versionsRoot ? tree_.parent(*versionsRoot) : std::nullopt;
    auto own = nodeVersion(tree_.name(finding.node));
    if (!nvmRoot || !own) return;
    const std::string aliases = tree_.bytePath(*nvmRoot) + "/alias/";
    std::string target = "default";
    std::optional<std::string> value;
    for (int depth = 0; depth < 10; ++depth) { // aliases may name aliases, even in a loop
        // The target comes from a file and becomes part of a path, so one with ".." is refused
        // before it could lead out of the alias folder.
        if (target.find("..") != std::string::npos) return;
        auto text = readSmallFile(aliases + target, FolderLinks::refused, 4096);
        // The normal end of the chain: the last value is no alias. If the default file itself is
        // missing, value is still empty and the function gives up below.
        if (!text) break;
        value = trimmed(*text);
        target = *value;
    }
    if (!value) return;
    std::optional<Version> prefix;
    // For "node" and "stable" the prefix stays empty, so any installed version fits and the newest
    // is chosen. Another name that isn't a version ends the check.
    if (*value != "node" && *value != "stable") {
        prefix = nodeVersion(*value);
        if (!prefix) return;
    }
    std::optional<Version> chosen;
    // Picks the newest sibling that fits. With the prefix 18 and v18.17.0, v18.20.1 and v20.0.0
    // installed, this is v18.20.1, so just the finding for that folder is marked.
    for (NodeId sibling : tree_.children(*versions)) {
        if (tree_.kind(sibling) != NodeKind::directory) continue;
        auto version = nodeVersion(tree_.name(sibling));
        if (!version || (prefix && !versionStartsWith(*version, *prefix))) continue;
        if (!chosen || *chosen < *version) chosen = std::move(version);
    }
    if (chosen && *chosen == *own) finding.inUse = true;
}

// Works in three passes: collect the findings that have a readable version, find the newest
// version for each key, then report those below it. Findings without a family, an olderVersion
// detector or a usable version take no part.
void Detectors::markOlderVersions(std::vector<Finding>& findings) {
    // The index leads back to the finding in the caller's list; the key says which findings are
    // compared with each other.
    struct Entry {
        size_t index;
        std::string key;
        Version version;
    };
    std::vector<Entry> entries;
    for (size_t index = 0; index < findings.size(); ++index) {
        const Finding& finding = findings[index];
        const Rule& rule = finding.rule;
        if (!rule.family || !rule.detect) continue;
        bool wanted =
            std::any_of(rule.detect->begin(), rule.detect->end(), [](const Rule::Detector& detector) {
                return detector.type == Rule::DetectorType::olderVersion;
            });
        if (!wanted) continue;
        const std::string* versionText = capture(finding, "version");
        if (!versionText) continue;
        auto version = Version::parse(*versionText);
        if (!version) continue;
        // Versions are compared only within a group. The rule's template defines it from the
        // captures; without one, the group already stored in the finding is used.
        std::string group = rule.versionGroup ? expandTemplate(*rule.versionGroup, finding.captures).text
                                              : finding.versionGroup;
        std::string key = *rule.family;
        // The zero byte keeps the two halves apart: family "ab" with group "c" would otherwise
        // share a key with family "a" and group "bc".
        key += '\0';
        key += group;
        entries.push_back({index, std::move(key), std::move(*version)});
    }
    // Holds pointers into entries, so nothing may be added to or removed from that vector from
    // here on.
    std::unordered_map<std::string, const Version*> newest;
    for (const auto& entry : entries) {
        auto [slot, inserted] = newest.try_emplace(entry.key, &entry.version);
        if (!inserted && *slot->second < entry.version) slot->second = &entry.version;
    }
    for (const auto& entry : entries) {
        const Version& latest = *newest.at(entry.key);
        // The newest version, others equal to it and a version alone in its group pass here
        // without an issue.
        if (!(entry.version < latest)) continue;
        Finding& finding = findings[entry.index];
        // Tested only now, so a version in use still counts when the newest is determined and can
        // make others older.
        if (finding.inUse) continue;
        const std::string& family = *finding.rule.family;
        // Put in front, so that this issue comes before those the single detectors added.
        finding.issues.insert(
            finding.issues.begin(),
            makeIssue(Issue::Kind::olderVersion,
                      "Version " + entry.version.description + "; " + latest.description + " is newer",
                      "Older " + family + " versions",
                      "Each " + family +
                          " version keeps its own folders, and updates leave the old ones behind. "
                          "Unless something still uses an older version, its folders can go."));
    }
}

} // namespace quill
