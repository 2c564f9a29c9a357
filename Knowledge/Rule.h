#pragma once

#include "Knowledge/Safety.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The tool or area a rule belongs to.
enum class RuleCategory {
    xcode,
    android,
    jetbrains,
    javascript,
    python,
    rust,
    go,
    dotnet,
    docker,
    homebrew,
    ai,
    media,
    games,
    system,
    apps
};

inline constexpr std::array<RuleCategory, 15> allRuleCategories{
    RuleCategory::xcode,  RuleCategory::android,  RuleCategory::jetbrains, RuleCategory::javascript,
    RuleCategory::python, RuleCategory::rust,     RuleCategory::go,        RuleCategory::dotnet,
    RuleCategory::docker, RuleCategory::homebrew, RuleCategory::ai,        RuleCategory::media,
    RuleCategory::games,  RuleCategory::system,   RuleCategory::apps};

inline constexpr std::array<Safety, 4> allSafetyLevels{Safety::safe, Safety::regenerates, Safety::caution,
                                                       Safety::keep};

std::string_view ruleCategoryName(RuleCategory category);
// The case name exactly; none for any other text.
std::optional<RuleCategory> ruleCategoryNamed(std::string_view name);

// One rule of a rule file. Immutable after decoding, except `label`.
struct Rule {
    enum class Kind { directory, file };
    enum class Suggestion { always, issues };
    enum class DetectorType {
        olderVersion,
        unused,
        projectUnused,
        simulatorDevice,
        simulatorRuntime,
        derivedData,
        androidVirtualDevice,
        androidSystemImage,
        deviceBackup,
        nvmDefault
    };

    // A shell command that cleans up what the rule matched. `command`, `explanation` and
    // `preview` are templates.
    struct Command {
        std::string command;
        std::string explanation;
        std::optional<bool> runnable; // absent counts as true
        std::optional<bool> admin;    // absent counts as false
        std::optional<std::string> preview;

        bool isRunnable() const { return runnable.value_or(true); }
        bool operator==(const Command&) const = default;
    };

    struct Link {
        std::string title;
        std::string url;
        bool operator==(const Link&) const = default;
    };

    struct Detector {
        DetectorType type = DetectorType::olderVersion;
        std::optional<int64_t> days; // absent: the detector's default
        bool operator==(const Detector&) const = default;
    };

    std::string id;
    std::string title;
    RuleCategory category = RuleCategory::system;
    std::vector<std::string> paths;
    std::optional<Kind> kind;
    Safety safety = Safety::keep;
    std::string summary;
    std::optional<std::string> details;
    std::optional<std::string> advice;
    std::optional<std::vector<Command>> commands;
    std::optional<std::vector<Link>> links;
    // Names of entries the parent folder must hold one of: exact, a glob with "*", or a path
    // with "/" below the parent (a build system's marker file inside a sibling folder).
    std::optional<std::vector<std::string>> requiresSibling;
    std::optional<std::string> family;
    std::optional<std::string> versionGroup;
    std::optional<std::vector<Detector>> detect;
    std::optional<Suggestion> suggest; // absent behaves as `issues`
    std::optional<std::string> groupTitle;
    std::optional<std::string> label;

    static std::string_view kindName(Kind kind);
    static std::optional<Kind> kindNamed(std::string_view name);
    static std::string_view suggestionName(Suggestion suggestion);
    static std::optional<Suggestion> suggestionNamed(std::string_view name);
    static std::string_view detectorTypeName(DetectorType type);
    static std::optional<DetectorType> detectorTypeNamed(std::string_view name);
};

// A rule file that does not decode; the text names the place in the file and the reason.
class RuleDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The top-level object of one rule file.
struct RuleFile {
    int64_t schema = 0;
    std::vector<Rule> rules;

    // Strict decoding of one JSON document: a missing or null required key, a value of the
    // wrong JSON type, an unknown enumeration text or an unreadable "url" fails the whole
    // file with RuleDecodingError. Unknown keys are ignored.
    static RuleFile decode(std::string_view json);
};

// Whether the text can be read as an absolute URL (scheme, then characters that a URL may hold).
bool isReadableUrl(std::string_view text);

} // namespace quill

template <> struct std::hash<quill::Rule::Command> {
    size_t operator()(const quill::Rule::Command& command) const noexcept;
};
template <> struct std::hash<quill::Rule::Link> {
    size_t operator()(const quill::Rule::Link& link) const noexcept;
};
template <> struct std::hash<quill::Rule::Detector> {
    size_t operator()(const quill::Rule::Detector& detector) const noexcept;
};
