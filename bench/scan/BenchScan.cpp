// Scans a folder with the engine and prints one JSON line of what it found and what it cost.
#include "ScanCore/DiskScanner.h"
#include "bench/scan/FloorWalk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    quill::ScanOptions options;
    int runs = 3;
    bool floor = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--floor")
            floor = true;
        else if (arg == "--threads" && i + 1 < argc)
            options.threadCount = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            path = arg;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: bench-scan [--floor] PATH [--threads N] [--runs N]\n");
        return 2;
    }
    auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (floor) {
        // The engine and the floor walker on the same warm tree, alternating; the best of each.
        try {
            double engine = 1e9, walker = 1e9;
            quill::bench::floorWalk(path, static_cast<int>(options.threadCount)); // warm the caches
            for (int r = 0; r < std::max(runs, 5); ++r) {
                {
                    quill::DiskScanner scanner(path, options);
                    auto start = std::chrono::steady_clock::now();
                    quill::FileTree tree = scanner.scan();
                    engine = std::min(engine, since(start));
                }
                auto start = std::chrono::steady_clock::now();
                quill::bench::floorWalk(path, static_cast<int>(options.threadCount));
                walker = std::min(walker, since(start));
            }
            std::printf("{\"path\":%s,\"threads\":%lld,\"engineSeconds\":%.4f,\"floorSeconds\":%.4f,"
                        "\"ratio\":%.3f}\n",
                        jsonString(path).c_str(), static_cast<long long>(options.threadCount), engine, walker,
                        engine / walker);
        } catch (const quill::ScanError& error) {
            std::fprintf(stderr, "bench-scan: %s\n", error.what());
            return 1;
        }
        return 0;
    }
    try {
        std::vector<double> seconds;
        quill::FileTree tree;
        for (int r = 0; r < runs; ++r) {
            tree = quill::FileTree(); // let the previous tree go before the next scan
            quill::DiskScanner scanner(path, options);
            auto start = std::chrono::steady_clock::now();
            tree = scanner.scan();
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto& s = tree.statistics();
        std::printf("{\"path\":%s,\"nodes\":%lld,\"files\":%lld,\"directories\":%lld,"
                    "\"allocated\":%llu,\"logical\":%llu,\"seconds\":%.4f,\"treeBytes\":%llu,"
                    "\"peakRssBytes\":%lld}\n",
                    jsonString(tree.rootPath()).c_str(), static_cast<long long>(tree.nodeCount()),
                    static_cast<long long>(s.files), static_cast<long long>(s.directories),
                    static_cast<unsigned long long>(tree.allocatedSize(0)),
                    static_cast<unsigned long long>(tree.logicalSize(0)), seconds[seconds.size() / 2],
                    static_cast<unsigned long long>(tree.memoryEstimate()),
                    static_cast<long long>(usage.ru_maxrss) * 1024);
    } catch (const quill::ScanError& error) {
        std::fprintf(stderr, "bench-scan: %s\n", error.what());
        return 1;
    }
    return 0;
}
