// Deletes generated trees of small files with the cleanup engine and with `rm -rf`, on
// identical fresh copies, and prints one JSON line {"files","engineMs","rmMs"}: the median
// wall time of each over the rounds.
// Usage: quill-bench-cleanup [--files N] [--rounds R] [--dir FOLDER]

#include "Cleanup/Cleaner.h"
#include "Platform/ProcessLauncher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quill;

namespace {

using Clock = std::chrono::steady_clock;

// 10 x 10 x 10 folders holding files/1000 files each, with a few bytes in every file.
void makeTree(const std::string& root, int files) {
    ::mkdir(root.c_str(), 0755);
    int perFolder = std::max(1, files / 1000), made = 0;
    for (int a = 0; a < 10; ++a) {
        std::string pa = root + "/a" + std::to_string(a);
        ::mkdir(pa.c_str(), 0755);
        for (int b = 0; b < 10; ++b) {
            std::string pb = pa + "/b" + std::to_string(b);
            ::mkdir(pb.c_str(), 0755);
            for (int c = 0; c < 10; ++c) {
                std::string pc = pb + "/c" + std::to_string(c);
                ::mkdir(pc.c_str(), 0755);
                for (int f = 0; f < perFolder && made < files; ++f, ++made) {
                    std::string file = pc + "/file" + std::to_string(f) + ".o";
                    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) {
                        std::perror(file.c_str());
                        std::exit(1);
                    }
                    [[maybe_unused]] ssize_t n = ::write(fd, "object", 6);
                    ::close(fd);
                }
            }
        }
    }
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int files = 100000, rounds = 3;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--files")
            files = std::atoi(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--dir")
            base = argv[i + 1];
    }
    std::string work = base + "/quill-bench-cleanup-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    work = std::filesystem::canonical(work).string();

    Cleaner cleaner(std::make_shared<SystemRemover>(Trash(work + "/Trash", ::getuid()), Elevation::system()),
                    CleanupGuard(work + "/home", CleanupGuard::Places{}), ActionLog(work + "/Cleanup.log"));
    std::vector<double> engine, rm;
    for (int round = 0; round < rounds; ++round) {
        std::string ours = work + "/engine" + std::to_string(round);
        std::string theirs = work + "/rm" + std::to_string(round);
        makeTree(ours, files);
        makeTree(theirs, files);
        ::sync();

        // Alternate who goes first, so neither always meets the warmer cache.
        auto runEngine = [&] {
            auto start = Clock::now();
            auto results =
                cleaner.remove({{1, ours, "tree", 0, Safety::regenerates, RemovalMethod::delete_}}, {});
            engine.push_back(millisecondsSince(start));
            if (results.size() != 1 || results[0].outcome != CleanupOutcome::deleted()) {
                std::fprintf(stderr, "engine failed: %s\n",
                             results.empty() ? "" : results[0].outcome.reason().c_str());
                std::exit(1);
            }
        };
        auto runRm = [&] {
            ProcessRequest request;
            request.executable = "/bin/rm";
            request.arguments = {"-rf", theirs};
            auto start = Clock::now();
            ProcessResult result = launchProcess(request);
            rm.push_back(millisecondsSince(start));
            if (!result.succeeded()) {
                std::fprintf(stderr, "rm -rf failed\n");
                std::exit(1);
            }
        };
        if (round % 2 == 0) {
            runEngine();
            runRm();
        } else {
            runRm();
            runEngine();
        }
    }
    std::filesystem::remove_all(work);
    std::printf("{\"files\": %d, \"engineMs\": %.1f, \"rmMs\": %.1f}\n", files, median(engine), median(rm));
    return 0;
}
