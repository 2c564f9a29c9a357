// Matches the shipped rules against synthetic trees of 1,000,000 and 5,000,000 nodes and prints one
// JSON line per tree. Run through scripts/bench-knowledge on a release build.
#include "Knowledge/KnowledgeBase.h"
#include "Knowledge/Matcher.h"
#include "Knowledge/ProcessRunner.h"
#include "Knowledge/RuleResources.h"
#include "SyntheticTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of three runs of `work`, in milliseconds.
template <typename Work> double medianMilliseconds(Work&& work) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        work();
        runs.push_back(millisecondsSince(start));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int64_t> sizes{1000000, 5000000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoll(argv[i]));
    }
    std::vector<quill::Rule> rules;
    for (const quill::RuleResource& resource : quill::shippedRuleFiles()) {
        quill::RuleFile file = quill::RuleFile::decode(resource.text);
        rules.insert(rules.end(), file.rules.begin(), file.rules.end());
    }
    const std::string home = "/home/bench";
    for (int64_t size : sizes) {
        quill::FileTree tree = quill::bench::makeSyntheticHome(home, size);
        size_t matches = 0;
        // Compiling the patterns is part of every analysis, so it is timed with the walk.
        double matchMs = medianMilliseconds([&] {
            quill::Matcher matcher(tree, rules, home);
            matches = matcher.matches().size();
        });
        // The whole analysis: matching, every detector (the tools they ask are absent here, so
        // they answer at once), the older-version pass, the space report and the grouping.
        quill::KnowledgeEnvironment environment(home, std::nullopt, std::chrono::system_clock::now(),
                                                std::make_shared<quill::ProcessRunner>(15.0));
        double analyzeMs = medianMilliseconds([&] {
            quill::KnowledgeBase::analyze(tree, rules, environment, quill::KnowledgeBase::defaultMinimumSize,
                                          {});
        });
        // Further fields of a line are appended here, before the closing brace.
        std::printf(
            "{\"nodes\": %lld, \"rules\": %zu, \"matches\": %zu, \"matchMs\": %.1f, \"analyzeMs\": %.1f}\n",
            static_cast<long long>(tree.nodeCount()), rules.size(), matches, matchMs, analyzeMs);
        std::fflush(stdout);
    }
    return 0;
}
