#include "Knowledge/Matcher.h"
#include "Knowledge/RuleResources.h"
#include "Knowledge/Template.h"
#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace quill {
namespace {

const std::string home = "/home/me";

std::vector<Rule> shippedRules() {
    std::vector<Rule> rules;
    for (const RuleResource& resource : shippedRuleFiles()) {
        RuleFile file = RuleFile::decode(resource.text);
        rules.insert(rules.end(), file.rules.begin(), file.rules.end());
    }
    return rules;
}

std::set<std::string> placeholders(const std::string& text) {
    std::set<std::string> names;
    static const std::regex placeholder(R"(\{([^{}]*)\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> captureNames(const PathPattern& pattern) {
    std::set<std::string> names;
    for (const auto& component : pattern.rest)
        names.insert(component.captureNames.begin(), component.captureNames.end());
    return names;
}

// Captures that a rule's detectors add to its findings.
std::set<std::string> detectorCaptures(const Rule& rule) {
    std::set<std::string> names;
    for (const auto& detector : rule.detect.value_or(std::vector<Rule::Detector>{})) {
        if (detector.type == Rule::DetectorType::simulatorDevice) names.insert("udid");
        if (detector.type == Rule::DetectorType::simulatorRuntime) names.insert("identifier");
    }
    return names;
}

TEST(RuleFileOrder, ComparesNfcScalarValuesWithoutCaseFoldingOrNumbers) {
    struct Case {
        std::string a, b;
        bool less;
    };
    const Case cases[] = {
        {"Zeta.json", "alpha.json", true},
        {"10.json", "9.json", true},
        {"a.json", "a.json", false},
        {"caf\u00e9.json", "cafe\u0301.json", false}, // the same name, composed and decomposed
        {"cafe\u0301.json", "caf\u00e9.json", false},
        {"cafe\u0301.json", "cafz.json", false}, // NFC: U+00E9 sorts after "z"
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleFileNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ShippedRules, EveryFileDecodesInNameOrderAndCoversEveryCategory) {
    const auto& files = shippedRuleFiles();
    ASSERT_FALSE(files.empty());
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_TRUE(ruleFileNameLess(files[i - 1].fileName, files[i].fileName));
    std::set<std::string> ids;
    std::set<RuleCategory> categories;
    size_t count = 0;
    for (const RuleResource& resource : files) {
        SCOPED_TRACE(std::string(resource.fileName));
        RuleFile file;
        ASSERT_NO_THROW(file = RuleFile::decode(resource.text));
        for (const Rule& rule : file.rules) {
            EXPECT_TRUE(ids.insert(rule.id).second) << "duplicate id " << rule.id;
            categories.insert(rule.category);
            ++count;
        }
    }
    EXPECT_GE(count, 50u);
    EXPECT_EQ(categories.size(), allRuleCategories.size());
}

TEST(ShippedRules, EveryPathCompilesAndEveryTemplateIsFilledByItsCaptures) {
    std::vector<Rule> rules = shippedRules();
    FileTree tree = testing::makeTree(home, {});
    ASSERT_NO_THROW(Matcher(tree, rules, home));
    Matcher matcher(tree, rules, home);
    for (size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules[r];
        SCOPED_TRACE(rule.id);
        EXPECT_FALSE(rule.paths.empty());
        std::set<std::string> extra = detectorCaptures(rule);
        std::vector<std::string> templates{rule.title, rule.summary};
        for (const auto* optional : {&rule.details, &rule.advice, &rule.label, &rule.versionGroup})
            if (*optional) templates.push_back(**optional);
        for (const Rule::Command& command : rule.commands.value_or(std::vector<Rule::Command>{})) {
            templates.push_back(command.command);
            templates.push_back(command.explanation);
            EXPECT_FALSE(hasQuotedPlaceholder(command.command)) << command.command;
            // Every "{" of a command is a placeholder, so it can be filled.
            std::string stripped = std::regex_replace(command.command, std::regex(R"(\{[A-Za-z0-9]+\})"), "");
            EXPECT_EQ(stripped.find_first_of("{}"), std::string::npos) << command.command;
            if (command.preview) {
                templates.push_back(*command.preview);
                EXPECT_FALSE(hasQuotedPlaceholder(*command.preview)) << *command.preview;
            }
        }
        for (const PathPattern& pattern : matcher.patterns()[r]) {
            std::set<std::string> captures = captureNames(pattern);
            captures.insert(extra.begin(), extra.end());
            for (const std::string& text : templates)
                for (const std::string& name : placeholders(text))
                    EXPECT_TRUE(captures.contains(name))
                        << "{" << name << "} of \"" << text << "\" in " << pattern.source;
        }
        bool olderVersion = false;
        for (const auto& detector : rule.detect.value_or(std::vector<Rule::Detector>{}))
            olderVersion |= detector.type == Rule::DetectorType::olderVersion;
        if (olderVersion) {
            EXPECT_TRUE(rule.family.has_value());
            for (const std::string& path : rule.paths)
                EXPECT_NE(path.find("{version}"), std::string::npos) << path;
        }
    }
}

// The tree of example paths: folders, with the files named here.
struct Entry {
    bool isFile = false;
    std::map<std::string, Entry> children;
};

void insert(Entry& root, const std::string& path, bool isFile) {
    Entry* current = &root;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) current = &current->children[path.substr(start, slash - start)];
        start = slash + 1;
    }
    current->isFile = isFile;
}

std::vector<testing::TestNode> nodes(const Entry& entry) {
    std::vector<testing::TestNode> out;
    for (const auto& [name, child] : entry.children)
        out.push_back(child.isFile ? testing::file(name, 4096) : testing::dir(name, nodes(child)));
    return out;
}

TEST(ShippedRules, ExamplePathsAreWonByTheRightRule) {
    struct Example {
        std::string path;
        std::string rule; // the rule whose match covers the path; empty: none
    };
    const std::string h = home;
    const std::vector<Example> examples = {
        {h + "/.cache/pip/http/a", "py.pip-cache"},
        {h + "/Library/Caches/pip", "py.pip-cache"},
        {h + "/.cache/some-app/data", "sys.xdg-cache"},
        {h + "/.cache/JetBrains", "sys.cache-containers"},
        {h + "/.cache/JetBrains/IntelliJIdea2023.3/index", "jb.caches"},
        {h + "/Library/Caches/JetBrains/PyCharm2024.1", "jb.caches"},
        {h + "/.local/share/JetBrains/IntelliJIdea2023.3", "jb.data"},
        {h + "/.local/share/JetBrains/Toolbox/apps/x", "jb.toolbox-apps"},
        {h + "/Library/Caches/com.example.app", "sys.mac-caches"},
        {h + "/Library/Caches/Homebrew/downloads", "brew.cache"},
        {h + "/.cache/Homebrew", "brew.cache"},
        {h + "/code/web/node_modules/react", "js.node-modules"},
        {h + "/code/web/node_modules/dep/node_modules/x", "js.node-modules"},
        {h + "/code/web/.next/cache", "js.framework-build"},
        {h + "/code/nopkg/node_modules/x", ""},
        {h + "/code/rs/target/debug", "rust.target"},
        {h + "/code/nocargo/target", ""},
        {h + "/code/app/build/outputs", "and.gradle-build"},
        {h + "/code/app/.gradle/8.4", "and.gradle-project-cache"},
        {h + "/code/cs/bin/Debug", "net.build"},
        {h + "/code/cs/obj", "net.build"},
        {h + "/code/py/.venv/lib", "py.project-venv"},
        {h + "/code/py/.mypy_cache", "py.tool-caches"},
        {h + "/.nvm/versions/node/v18.17.0/bin", "js.nvm-node"},
        {h + "/.npm/_cacache/index-v5", "js.npm-cache"},
        {h + "/.cache/yarn/v6", "js.yarn-cache"},
        {h + "/.cache/ms-playwright/chromium-1091", "js.playwright-browsers"},
        {h + "/.rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu", "rust.toolchain"},
        {h + "/.rustup/toolchains/stable-x86_64-unknown-linux-gnu", ""},
        {h + "/.cargo/registry/cache/index", "rust.registry"},
        {h + "/go/pkg/mod/github.com", "go.modcache"},
        {h + "/.cache/go-build/00", "go.buildcache"},
        {h + "/sdk/go1.21.5", "go.sdk"},
        {h + "/.gradle/caches/modules-2", "and.gradle-caches"},
        {h + "/.gradle/wrapper/dists/gradle-8.4-all/abc", "and.gradle-wrapper"},
        {h + "/Android/Sdk/system-images/android-34/google_apis/x86_64", "and.system-image"},
        {h + "/Android/Sdk/build-tools/34.0.0", "and.build-tools"},
        {h + "/Library/Android/sdk/ndk/26.1.10909125", "and.ndk"},
        {h + "/.android/avd/Pixel_7.avd", "and.avd"},
        {h + "/.cache/Google/AndroidStudio2023.1", "and.studio-caches"},
        {h + "/.m2/repository/org", "jvm.maven-repo"},
        {h + "/.nuget/packages/newtonsoft.json", "net.nuget"},
        {h + "/.dotnet/sdk/8.0.100", "net.sdk"},
        {h + "/.dotnet/sdk/NuGetFallbackFolder", ""},
        {"/var/lib/docker/overlay2", "dock.engine-data"},
        {"/home/linuxbrew/.linuxbrew/Cellar/git/2.43.0", "brew.old-kegs"},
        {"/opt/homebrew/Cellar/python/3.12.1_1", "brew.old-kegs"},
        {h + "/.cache/huggingface/hub/models--meta-llama--Llama-2-7b", "ai.hf-hub"},
        {h + "/.cache/huggingface/token", "sys.cache-containers"},
        {h + "/.cache/torch/hub/checkpoints", "ai.torch-hub"},
        {h + "/.ollama/models/blobs", "ai.ollama"},
        {h + "/.cache/thumbnails/large", "media.thumbnails"},
        {h + "/.local/share/Steam/steamapps/shadercache/570", "game.steam-shaders"},
        {h + "/.local/share/Steam/steamapps/compatdata/570/pfx", "game.proton-prefix"},
        {h + "/.cache/mozilla/firefox/abc.default/cache2/entries", "app.browser-cache"},
        {h + "/.cache/mozilla/firefox/abc.default/startupCache", "sys.cache-containers"},
        {h + "/.cache/google-chrome/Default", "app.browser-cache"},
        {h + "/.config/Slack/Cache/Cache_Data", "app.electron-cache"},
        {h + "/.config/Code/CachedData/abc", "app.vscode-cached"},
        {h + "/.config/Code/User", ""},
        {"/var/cache/apt/archives/partial", "sys.apt-archives"},
        {"/var/log/journal/abc", "sys.journal"},
        {h + "/.local/share/Trash/files", "sys.trash"},
        {h + "/.var/app/org.gimp.GIMP/cache/x", "sys.flatpak-cache"},
        {h + "/Library/Developer/Xcode/DerivedData/App-abc", "xc.derived-data"},
        {h + "/Library/Developer/CoreSimulator/Devices/ABC-123", "xc.simulators"},
        {h + "/Documents/report", ""},
    };
    Entry root;
    for (const Example& example : examples)
        insert(root, example.path, false);
    for (const char* sibling :
         {"/code/web/package.json", "/code/rs/Cargo.toml", "/code/app/build.gradle.kts",
          "/code/cs/App.csproj", "/code/py/pyproject.toml", "/code/web/node_modules/dep/package.json"})
        insert(root, h + sibling, true);
    insert(root, "/var/lib/snapd/snaps/core22_1033.snap", true);
    FileTree tree = testing::makeTree("/", nodes(root));

    Matcher matcher(tree, shippedRules(), home);
    std::map<NodeId, std::string> winners;
    for (const Match& match : matcher.matches())
        winners[match.node] = matcher.rules()[match.ruleIndex].id;
    auto covering = [&](NodeId node) -> std::string {
        for (std::optional<NodeId> current = node; current; current = tree.parent(*current))
            if (auto it = winners.find(*current); it != winners.end()) return it->second;
        return "";
    };
    for (const Example& example : examples) {
        auto node = tree.nodeForPath(example.path);
        ASSERT_TRUE(node) << example.path;
        EXPECT_EQ(covering(*node), example.rule) << example.path;
    }
    EXPECT_EQ(winners[*tree.nodeForPath("/var/lib/snapd/snaps/core22_1033.snap")], "sys.snap-revisions");
    // The inner node_modules is not a match of its own: the search stops at the outer one.
    EXPECT_FALSE(winners.contains(*tree.nodeForPath(h + "/code/web/node_modules/dep/node_modules")));
}

} // namespace
} // namespace quill
