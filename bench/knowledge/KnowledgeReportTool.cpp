// Scans a folder, runs the whole analysis with the shipped rules and this machine's environment,
// and prints the recommendations and the space report as JSON. Run through scripts/knowledge-report.
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/ProcessRunner.h"
#include "Knowledge/SpaceReport.h"
#include "Platform/Home.h"
#include "ScanCore/DiskScanner.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

int usage() {
    std::fprintf(stderr, "usage: knowledge-report PATH [--min-size BYTES]\n");
    return 2;
}

Json recommendationJson(const quill::Recommendation& recommendation, const quill::FileTree& tree) {
    Json items = Json::array();
    for (const quill::Finding& item : recommendation.items)
        items.push_back(tree.path(item.node));
    Json commands = Json::array();
    for (const quill::Rule::Command& command : recommendation.commands) {
        Json entry = {{"command", command.command},
                      {"explanation", command.explanation},
                      {"runnable", command.isRunnable()},
                      {"admin", command.admin.value_or(false)}};
        if (command.preview) entry["preview"] = *command.preview;
        commands.push_back(std::move(entry));
    }
    return {{"id", recommendation.id},
            {"title", recommendation.title},
            {"safety", std::string(quill::safetyName(recommendation.safety))},
            {"reason", recommendation.reason},
            {"size", recommendation.size},
            {"commands", commands},
            {"items", items}};
}

Json spaceJson(const quill::SpaceReport& space) {
    Json others = Json::array();
    for (const auto& part : space.otherVolumes)
        others.push_back({{"name", part.name}, {"explanation", part.explanation}, {"size", part.size}});
    return {{"volumeName", space.volumeName},
            {"capacity", space.capacity},
            {"used", space.used},
            {"purgeable", space.purgeable},
            {"scanned", space.scanned},
            {"otherVolumes", others},
            {"localSnapshots", space.localSnapshots},
            {"unreadableFolders", space.unreadableFolders},
            {"unexplained", space.unexplainedSize()}};
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    uint64_t minimumSize = quill::KnowledgeBase::defaultMinimumSize;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--min-size" && i + 1 < argc) {
            std::string_view value = argv[++i];
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minimumSize);
            if (error != std::errc() || end != value.data() + value.size()) return usage();
        } else if (path.empty() && !argument.starts_with("--")) {
            path = argument;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();

    std::vector<quill::Rule> rules;
    try {
        rules = quill::KnowledgeBase::resourceRules();
    } catch (const quill::KnowledgeBase::RuleFileError& error) {
        std::fprintf(stderr, "knowledge-report: %s\n", error.what());
        return 1;
    }

    try {
        quill::DiskScanner scanner(path);
        quill::FileTree tree = scanner.scan();
        quill::KnowledgeEnvironment environment(quill::homeFolder(), std::nullopt,
                                                std::chrono::system_clock::now(),
                                                std::make_shared<quill::ProcessRunner>(15.0));
        quill::KnowledgeReport report =
            quill::KnowledgeBase::analyze(tree, rules, environment, minimumSize, {});

        Json recommendations = Json::array();
        for (const auto& recommendation : report.recommendations())
            recommendations.push_back(recommendationJson(recommendation, tree));
        Json output = {{"path", tree.path(0)},
                       {"minimumSize", minimumSize},
                       {"findings", report.findings().size()},
                       {"recommendations", recommendations},
                       {"space", report.space() ? spaceJson(*report.space()) : Json(nullptr)}};
        std::cout << output.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } catch (const quill::ScanError& error) {
        std::fprintf(stderr, "knowledge-report: cannot scan %s\n", error.path().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "knowledge-report: %s\n", error.what());
        return 1;
    }
    return 0;
}
