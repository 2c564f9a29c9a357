#include "SyntheticTree.h"

#include "ScanCore/testing/TestTree.h"

#include <algorithm>
#include <vector>

namespace quill::bench {

namespace {

// What a folder holds, produced when the folder is listed.
enum class Folder {
    home,
    code,
    project,
    sources,
    sourceSub,
    nodeModules,
    package,
    packageLib,
    build,
    target,
    targetDeps,
    git,
    gitObjects,
    dotCache,
    cacheLeaf,
    jetbrains,
    huge,
    deep,
    files10,
};

struct Child {
    std::string name;
    NodeKind kind;
    Folder folder = Folder::files10;
    int64_t parameter = 0;
};

constexpr int64_t packagesPerProject = 300;
constexpr int64_t nodesPerProject = 3256; // with every fifth project a Rust one
constexpr int64_t hugeEntries = 200000;
constexpr int64_t deepChains = 20;
constexpr int64_t chainDepth = 400;

void addFiles(std::vector<Child>& out, const std::string& prefix, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        out.push_back({prefix + std::to_string(i), NodeKind::file});
}

std::vector<Child> list(Folder folder, int64_t parameter, int64_t projects) {
    std::vector<Child> out;
    switch (folder) {
    case Folder::home:
        out.push_back({"code", NodeKind::directory, Folder::code, projects});
        out.push_back({".cache", NodeKind::directory, Folder::dotCache});
        out.push_back({".npm", NodeKind::directory, Folder::cacheLeaf, 1});
        out.push_back({".gradle", NodeKind::directory, Folder::cacheLeaf, 2});
        out.push_back({"data", NodeKind::directory, Folder::huge});
        for (int64_t i = 0; i < deepChains; ++i)
            out.push_back({"deep" + std::to_string(i), NodeKind::directory, Folder::deep, chainDepth});
        addFiles(out, "notes", 5);
        break;
    case Folder::code:
        for (int64_t i = 0; i < parameter; ++i)
            out.push_back({"project" + std::to_string(i), NodeKind::directory, Folder::project, i});
        break;
    case Folder::project:
        out.push_back({"package.json", NodeKind::file});
        out.push_back({"README.md", NodeKind::file});
        out.push_back({"src", NodeKind::directory, Folder::sources});
        out.push_back({"node_modules", NodeKind::directory, Folder::nodeModules, packagesPerProject});
        out.push_back({"build", NodeKind::directory, Folder::build});
        out.push_back({".git", NodeKind::directory, Folder::git});
        if (parameter % 5 == 0) {
            out.push_back({"Cargo.toml", NodeKind::file});
            out.push_back({"target", NodeKind::directory, Folder::target});
        }
        break;
    case Folder::sources:
        addFiles(out, "file", 20);
        for (int i = 0; i < 3; ++i)
            out.push_back({"module" + std::to_string(i), NodeKind::directory, Folder::sourceSub});
        break;
    case Folder::sourceSub:
    case Folder::files10:
        addFiles(out, "part", 10);
        break;
    case Folder::nodeModules: {
        // A negative count marks a nested node_modules, whose packages have none of their own.
        int64_t count = parameter < 0 ? -parameter : parameter;
        for (int64_t i = 0; i < count; ++i)
            out.push_back(
                {"pkg" + std::to_string(i), NodeKind::directory, Folder::package, parameter < 0 ? -1 : i});
        out.push_back({".bin", NodeKind::directory, Folder::files10});
        break;
    }
    case Folder::package:
        out.push_back({"package.json", NodeKind::file});
        out.push_back({"index.js", NodeKind::file});
        out.push_back({"lib", NodeKind::directory, Folder::packageLib});
        // Every 25th package brings a nested node_modules of its own, one level deep.
        if (parameter % 25 == 0 && parameter >= 0)
            out.push_back({"node_modules", NodeKind::directory, Folder::nodeModules, -2});
        break;
    case Folder::packageLib:
        addFiles(out, "lib", 5);
        break;
    case Folder::build:
        addFiles(out, "out", 30);
        break;
    case Folder::target:
        out.push_back({"debug", NodeKind::directory, Folder::targetDeps});
        break;
    case Folder::targetDeps:
        addFiles(out, "dep", 200);
        break;
    case Folder::git:
        out.push_back({"objects", NodeKind::directory, Folder::gitObjects});
        addFiles(out, "ref", 3);
        break;
    case Folder::gitObjects:
        addFiles(out, "obj", 50);
        break;
    case Folder::dotCache:
        out.push_back({"pip", NodeKind::directory, Folder::cacheLeaf, 3});
        out.push_back({"yarn", NodeKind::directory, Folder::cacheLeaf, 3});
        out.push_back({"JetBrains", NodeKind::directory, Folder::jetbrains});
        for (int i = 0; i < 30; ++i)
            out.push_back({"app-" + std::to_string(i), NodeKind::directory, Folder::cacheLeaf, 1});
        break;
    case Folder::cacheLeaf:
        for (int64_t i = 0; i < parameter; ++i)
            out.push_back({"d" + std::to_string(i), NodeKind::directory, Folder::files10});
        addFiles(out, "entry", 100);
        break;
    case Folder::jetbrains:
        for (const char* name : {"IntelliJIdea2023.1", "IntelliJIdea2023.3", "PyCharm2024.1", "CLion2022.2"})
            out.push_back({name, NodeKind::directory, Folder::cacheLeaf, 2});
        break;
    case Folder::huge:
        addFiles(out, "item", hugeEntries);
        break;
    case Folder::deep:
        addFiles(out, "leaf", 2);
        if (parameter > 0) out.push_back({"level", NodeKind::directory, Folder::deep, parameter - 1});
        break;
    }
    return out;
}

} // namespace

FileTree makeSyntheticHome(const std::string& home, int64_t targetNodes) {
    constexpr int64_t fixedNodes = hugeEntries + deepChains * chainDepth * 3 + 6000;
    int64_t projects = std::max<int64_t>(1, (targetNodes - fixedNodes) / nodesPerProject);

    std::vector<std::pair<Folder, int64_t>> folders{{Folder::home, 0}}; // a folder's tag is its index
    int64_t time = 1700000000;
    return testing::buildSyntheticTree(
        home, [&](int64_t tag, int64_t, std::vector<testing::SyntheticEntry>& out) {
            auto [folder, parameter] = folders[static_cast<size_t>(tag)];
            for (Child& child : list(folder, parameter, projects)) {
                testing::SyntheticEntry entry{std::move(child.name), child.kind};
                if (child.kind == NodeKind::file) {
                    entry.allocated = 4096;
                    entry.logical = 1000;
                }
                entry.modificationTime = time++ % 1700100000;
                if (child.kind == NodeKind::directory) {
                    entry.tag = static_cast<int64_t>(folders.size());
                    folders.emplace_back(child.folder, child.parameter);
                }
                out.push_back(std::move(entry));
            }
        });
}

} // namespace quill::bench
