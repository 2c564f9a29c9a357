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
            // Debian's yarn is another program: a command runs Yarn only after finding it.
            if (std::regex_search(command.command, std::regex(R"((^|[;&|(] *)yarn )")))
                EXPECT_NE(command.command.find("command -v yarnpkg"), std::string::npos) << command.command;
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
        bool isFile = false;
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
        {h + "/code/handbin/bin/tool.sh", "", true}, // a project file but no restore marker
        {h + "/code/cs/obj", "net.build"},
        {h + "/code/py/.venv/lib", "py.project-venv"},
        {h + "/code/py/.mypy_cache", "py.tool-caches"},
        {h + "/code/py/pkg/__pycache__", "py.bytecode"},
        {h + "/code/py/__pypackages__/3.11", "py.pypackages"},
        {h + "/code/nb/.ipynb_checkpoints", "py.notebook-checkpoints"},
        {h + "/.local/share/virtualenvs/app-x1y2", "py.pipenv-venvs"},
        {h + "/code/web/.angular/cache", "js.tool-caches"},
        {h + "/code/web/.nx/cache", "js.tool-caches"},
        {h + "/code/web/.swc/plugins", "js.tool-caches"},
        {h + "/code/web/coverage/lcov-report", "js.coverage"},
        {h + "/code/web/.nyc_output/processinfo", "js.coverage"},
        {h + "/code/plain/coverage", ""}, // beside package.json, but no report marker
        {h + "/.local/share/pnpm/store/v3", "js.pnpm-store"},
        {h + "/code/mvn/target/classes", "jvm.build-target"},
        {h + "/code/scala/target", "jvm.build-target"},
        {h + "/.sbt/boot/scala-2.12.18", "jvm.sbt-boot"},
        {h + "/.sbt/1.0/plugins", ""},
        {h + "/.gradle/jdks/eclipse_adoptium-17", "and.gradle-jdks"},
        {h + "/.konan/dependencies/llvm-16", "and.konan"},
        {h + "/code/flutter/.dart_tool/package_config.json", "and.dart-tool", true},
        {h + "/code/flutter/build/app", "and.flutter-build"},
        {h + "/.pub-cache/hosted/pub.dev", "and.pub-cache"},
        {h + "/.pub-cache/global_packages/tool", ""},
        {h + "/code/unity/Library/Artifacts", "game.unity-project"},
        {h + "/code/unity/Temp", "game.unity-project"},
        {h + "/code/unity/Assets", ""},
        {h + "/code/unreal/Intermediate/Build", "game.unreal-project"},
        {h + "/code/unreal/DerivedDataCache", "game.unreal-project"},
        {h + "/code/godot/.godot/imported", "game.godot-project"},
        {h + "/code/cm/build/CMakeFiles", "cpp.cmake-build"},
        {h + "/code/cm/cmake-build-debug", "cpp.clion-build"},
        {h + "/code/plain/build/scripts", ""}, // beside CMakeLists.txt, but never configured
        {h + "/code/docs/build/html", ""},     // no build system marker
        {h + "/.cache/ccache/0", "cpp.ccache"},
        {h + "/.ccache/1", "cpp.ccache-legacy"},
        {h + "/code/zig/zig-out/bin", "zig.cache"},
        {h + "/code/zig/.zig-cache/o", "zig.cache"},
        {h + "/code/hs/.stack-work/dist", "hs.build"},
        {h + "/code/hs/dist-newstyle/build", "hs.build"},
        {h + "/.stack/snapshots/x86_64-linux", "hs.stack-cache"},
        {h + "/.cabal/packages/hackage.haskell.org", "hs.cabal-cache"},
        {h + "/code/ex/_build/dev", "ex.build"},
        {h + "/code/ex/deps/phoenix", "ex.build"},
        {h + "/.hex/packages/hexpm", "ex.hex-cache"},
        {h + "/code/php/vendor/composer/installed.json", "php.vendor", true},
        {h + "/code/gomod/vendor/github.com", ""},
        {h + "/code/tf/.terraform/providers", "tf.project"},
        {h + "/.terraform.d/plugin-cache/registry.terraform.io", "tf.plugin-cache"},
        {h + "/.terraform.d/credentials.tfrc.json", "", true},
        {h + "/.gem/specs/rubygems.org%443", "rb.gem-cache"},
        {h + "/.gem/ruby/3.1.0/cache", "rb.gem-cache"},
        {h + "/.gem/ruby/3.1.0/gems/rake-13.0.6", ""},
        {h + "/.vscode/extensions/ms-python.python-2024.2.1", "app.vscode-old-extensions"},
        {h + "/.vscode/extensions/ms-vscode.cpptools-1.19.4-linux-x64", "app.vscode-old-extensions"},
        {h + "/snap/firefox/common/.cache/mozilla", "app.snap-cache"},
        {h + "/.wine/drive_c/users/me/Temp/setup.tmp", "app.wine-temp", true},
        {h + "/.wine/drive_c/users/me/Documents", ""},
        {h + "/.nvm/versions/node/v18.17.0/bin", "js.nvm-node"},
        {h + "/.npm/_cacache/index-v5", "js.npm-cache"},
        {h + "/.cache/yarn/v6", "js.yarn-cache"},
        {h + "/.cache/ms-playwright/chromium-1091", "js.playwright-browsers"},
        {h + "/.rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu", "rust.toolchain"},
        {h + "/.rustup/toolchains/stable-x86_64-unknown-linux-gnu", "rust.channel-toolchain"},
        {h + "/.rustup/toolchains/nightly-2024-01-01-x86_64-unknown-linux-gnu", "rust.channel-toolchain"},
        {h + "/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc/rust/html/std", "rust.docs"},
        {h + "/.rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/share/doc/rust/html", "rust.docs"},
        {h + "/.cargo/registry/cache/index", "rust.registry"},
        {h + "/go/pkg/mod/github.com", "go.modcache"},
        {h + "/go/pkg/mod/cache/download/github.com", "go.modcache-downloads"},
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
        {h + "/.cache/opera/Cache", "app.browser-cache"},
        {h + "/.cache/epiphany/cache", "app.browser-cache"},
        {h + "/.cache/librewolf/abc.default/cache2", "app.browser-cache"},
        {h + "/.cache/waterfox/abc.default/cache2", "app.browser-cache"},
        {h + "/.cache/thunderbird/abc.default/cache2", "app.browser-cache"},
        {h + "/.cache/thunderbird/abc.default/startupCache", "sys.cache-containers"},
        {h + "/.config/chromium/Default/Code Cache/js", "app.electron-cache"},
        {h + "/.config/google-chrome/Profile 1/Service Worker/CacheStorage", "app.electron-cache"},
        {h + "/.config/chromium/Default/Bookmarks", "", true},
        {h + "/.config/Slack/Cache/Cache_Data", "app.electron-cache"},
        {h + "/.config/Code/CachedData/abc", "app.vscode-cached"},
        {h + "/.config/Code/User", ""},
        // The folders system tools need are never items; what they hold is.
        {"/var/cache/apt/archives/partial", "sys.tool-folders"},
        {"/var/cache/apt/archives/git_2.39.2-1_amd64.deb", "sys.apt-archives", true},
        {"/var/cache/pacman/pkg/vim-9.0-1-x86_64.pkg.tar.zst", "sys.pacman-cache", true},
        {"/var/cache/dnf/fedora-a1b2/packages", "sys.dnf-cache"},
        {"/var/log/journal/abc/system.journal", "sys.tool-folders", true},
        {"/var/log/journal/abc/system@0005f-0001.journal", "sys.journal", true},
        {"/var/log/journal/abc/user-1000@0005f-0002.journal~", "sys.journal", true},
        {"/var/lib/systemd/coredump/core.app.1000.zst", "sys.coredumps", true},
        {"/var/crash/_usr_bin_app.1000.crash", "sys.coredumps", true},
        {"/var/log/syslog.1", "sys.rotated-logs", true},
        {"/var/log/apt/history.log.2.gz", "sys.rotated-logs", true},
        {"/var/log/syslog", "", true},
        {h + "/.xsession-errors", "sys.xsession-errors", true},
        // Not caches, though they lie in the cache folder: never "regenerates".
        {h + "/.cache/obexd/photo.jpg", "sys.cache-non-caches", true},
        {h + "/.cache/kioexec/krun/1_0/notes.txt", "sys.cache-non-caches", true},
        {h + "/.cache/ibus/libpinyin/user.db", "sys.cache-non-caches", true},
        {h + "/.local/share/Trash/files", "sys.trash"},
        {h + "/.Trash/old", "sys.mac-trash"},
        {h + "/.var/app/org.gimp.GIMP/cache/x", "sys.flatpak-cache"},
        {h + "/Library/Developer/Xcode/DerivedData/App-abc", "xc.derived-data"},
        {h + "/Library/Developer/CoreSimulator/Devices/ABC-123", "xc.simulators"},
        {h + "/Documents/report", ""},
        // Programs run from these, so they are never offered as coming back by themselves.
        {h + "/.yarn/berry/cache/dep-npm-1.0.0-0123-10c0.zip", "js.yarn-berry-cache", true},
        {h + "/code/pnp/.yarn/cache/dep-npm-1.0.0-0123-10c0.zip", "", true}, // a project's own cache
        {h + "/.cabal/store/ghc-9.0.2/hello-0.1.0-e-hello-0123", "hs.cabal-store"},
        {h + "/.local/state/cabal/store/ghc-9.4.8/package.db", "hs.cabal-store"},
        {h + "/.cache/cabal/packages/hackage.haskell.org", "hs.cabal-cache"},
        {h + "/.cabal/bin/hello", "", true},
        {h + "/.cache/puppeteer/chrome/linux-121.0.6167.85", "js.puppeteer-browsers"},
        // Build folders of CMake presets, IDEs and Meson, proven by what they hold or their project.
        {h + "/code/cp/build/debug/CMakeCache.txt", "cpp.cmake-preset-builds", true},
        {h + "/code/cp/out/build/x64-debug/CMakeFiles", "cpp.cmake-preset-builds"},
        {h + "/code/cpb/build/CMakeFiles", "cpp.cmake-build"}, // configured plainly, presets or not
        {h + "/code/nopreset/out/build/x64-debug", ""},        // CMakeLists.txt without presets
        {h + "/code/ms/build/meson-private", "cpp.meson-build"},
        {h + "/code/ms/builddir/meson-logs", "cpp.meson-builddir"},
        {h + "/code/ms2/builddir/meson-private", "cpp.meson-builddir"},
        {h + "/code/ms2/build/scripts", ""}, // beside meson.build and a set-up builddir, never set up
        // Global caches.
        {h + "/.cache/bazel/_bazel_me/install", "bazel.output-base"},
        {h + "/.cache/bazel/other", "sys.cache-containers"},
        {h + "/.cache/vscode-cpptools/ipch/abc", "app.vscode-cpptools"},
        {h + "/.nvm/.cache/bin/node-v20.11.0-linux-x64", "js.nvm-cache"},
        {h + "/.nvm/alias/default", "", true},
        {h + "/.cargo/registry/index/index.crates.io-6f17d22bba15001f", "rust.registry"},
        {h + "/.cargo/bin/cargo", "", true},
        {h + "/.local/share/virtualenv/wheel/3.11", "py.virtualenv-app-data"},
        {h + "/.cache/pypoetry/virtualenvs/app-x1y2-py3.11/lib", "py.poetry-venvs"},
        // Project outputs, each beside what proves its project.
        {h + "/code/swift/.build/debug", "swift.build"},
        {h + "/code/web/.build", ""},
        {h + "/code/px/.pixi/envs/default", "py.pixi-envs"},
        {h + "/code/py/.pixi/envs", ""},
        {h + "/code/app/.cxx/Debug", "and.native-build"},
        {h + "/code/app/.externalNativeBuild/cmake", "and.native-build"},
        {h + "/code/cm/.cxx", ""},
        {h + "/code/scala/project/target/config-classes", "jvm.sbt-project-target"},
        {h + "/code/docs/project/target", ""},
        {h + "/code/scala/.metals/metals.mv.db", "jvm.metals-bloop", true},
        {h + "/code/scala/.bloop/root", "jvm.metals-bloop"},
        {h + "/code/web/.metals", ""},
        {h + "/code/web/.expo/settings.json", "js.framework-build", true},
        {h + "/code/web/.vite/deps", "js.framework-build"},
        {h + "/code/web/.docusaurus/registry.js", "js.framework-build", true},
        {h + "/code/web/storybook-static/index.html", "js.framework-build", true},
        {h + "/code/nopkg/storybook-static", ""},
        {h + "/code/unity/Logs/shadercompiler.log", "game.unity-project", true},
        {h + "/code/unity/Build/Game.x86_64", "game.unity-build", true},
        {h + "/code/docs/Build", ""},
        {h + "/code/unreal/Binaries/Linux", "game.unreal-binaries"},
        {h + "/code/handbin/Binaries", ""},
        // APT's lists: its files, never the folder.
        {"/var/lib/apt/lists/deb.debian.org_debian_dists_bookworm_InRelease", "sys.apt-lists", true},
        {"/var/lib/apt/lists/partial", "sys.tool-folders"},
        {"/var/lib/apt/lists/lock", "sys.tool-folders", true},
        {"/var/lib/apt/extended_states", "", true},
    };
    Entry root;
    for (const Example& example : examples)
        insert(root, example.path, example.isFile);
    for (const char* sibling : {"/code/web/package.json",
                                "/code/rs/Cargo.toml",
                                "/code/app/build.gradle.kts",
                                "/code/cs/App.csproj",
                                "/code/cs/obj/project.assets.json",
                                "/code/handbin/Handy.csproj",
                                "/code/py/pyproject.toml",
                                "/code/web/node_modules/dep/package.json",
                                "/code/web/coverage/lcov.info",
                                "/code/plain/package.json",
                                "/code/plain/CMakeLists.txt",
                                "/code/py/pkg/module.py",
                                "/code/nb/analysis.ipynb",
                                "/code/mvn/pom.xml",
                                "/code/scala/build.sbt",
                                "/code/flutter/pubspec.yaml",
                                "/code/unity/ProjectSettings/ProjectVersion.txt",
                                "/code/unreal/Game.uproject",
                                "/code/godot/project.godot",
                                "/code/cm/CMakeLists.txt",
                                "/code/cm/build/CMakeCache.txt",
                                "/code/docs/Makefile",
                                "/code/zig/build.zig",
                                "/code/hs/stack.yaml",
                                "/code/hs/app.cabal",
                                "/code/ex/mix.exs",
                                "/code/php/composer.json",
                                "/code/gomod/go.mod",
                                "/code/tf/main.tf",
                                "/code/cp/CMakeLists.txt",
                                "/code/cp/CMakePresets.json",
                                "/code/cpb/CMakeLists.txt",
                                "/code/cpb/CMakePresets.json",
                                "/code/cpb/build/CMakeCache.txt",
                                "/code/nopreset/CMakeLists.txt",
                                "/code/ms/meson.build",
                                "/code/ms/build/meson-info/meson-info.json",
                                "/code/ms/builddir/meson-info/meson-info.json",
                                "/code/ms2/meson.build",
                                "/code/ms2/builddir/meson-info/meson-info.json",
                                "/code/swift/Package.swift",
                                "/code/px/pixi.toml",
                                "/code/scala/project/build.properties",
                                "/code/pnp/package.json"})
        insert(root, h + sibling, true);
    insert(root, "/var/lib/snapd/snaps/core22_1033.snap", true);
    FileTree tree = testing::makeTree("/", nodes(root));

    Matcher matcher(tree, shippedRules(), home);
    std::map<NodeId, std::string> winners;
    for (const Match& match : matcher.matches())
        winners[match.node] = matcher.rules()[match.ruleIndex].id;
    // The "**" patterns share one search; each pattern searching alone finds the same winners.
    std::map<NodeId, std::pair<size_t, std::string>> alone;
    for (size_t r = 0; r < matcher.rules().size(); ++r)
        for (const PathPattern& pattern : matcher.patterns()[r])
            for (const Match& match : matcher.matchPattern(pattern, static_cast<int64_t>(r))) {
                auto [it, inserted] =
                    alone.try_emplace(match.node, pattern.source.size(), matcher.rules()[r].id);
                if (!inserted && it->second.first < pattern.source.size())
                    it->second = {pattern.source.size(), matcher.rules()[r].id};
            }
    std::map<NodeId, std::string> aloneWinners;
    for (const auto& [node, entry] : alone)
        aloneWinners[node] = entry.second;
    EXPECT_EQ(winners, aloneWinners);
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
