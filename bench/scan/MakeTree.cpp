// Makes a deterministic folder tree of about N entries shaped like a developer's home folder:
// projects with deep sources, wide dependency folders and build outputs, caches of many small
// files, media with large sparse files, hard links, symbolic links and names that are not UTF-8.
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using quill::UniqueFd;

// SplitMix64: the same seed gives the same sequence on every platform, which the repeatable tree
// depends on. Adding, dropping or reordering a draw changes what is generated after it.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; for an n of 0 it returns 0 without dividing and without advancing the
    // state.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }

  private:
    uint64_t state_;
};

// Creates entries relative to an open parent descriptor and counts them against the budget. The
// creating methods do not refuse work once the budget is spent; callers ask done() between
// entries, so the count can end a little above it.
class Maker {
  public:
    explicit Maker(int64_t budget) : budget_(budget), random_(20261218) {}

    bool done() const { return made_ >= budget_; }
    int64_t made() const { return made_; }

    // An existing folder is reused and still counted. The returned descriptor is the parent for
    // whatever goes inside, so the caller keeps it until the folder is filled.
    UniqueFd folder(int parent, const std::string& name) {
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", name);
        ++made_;
        UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) fail("open", name);
        return fd;
    }

    // Writes real content in chunks of at most 65536 bytes: 200000 bytes take three full chunks
    // and one of 3392. A size of 0 leaves an empty file.
    void file(int parent, const std::string& name, size_t bytes) {
        UniqueFd fd(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd) fail("create", name);
        static const std::string content(65536, 'q');
        while (bytes > 0) {
            size_t chunk = std::min(bytes, content.size());
            if (::write(fd.get(), content.data(), chunk) != static_cast<ssize_t>(chunk)) fail("write", name);
            bytes -= chunk;
        }
        ++made_;
    }

    // Sets the length without filling it and writes only four bytes at the start, so where sparse
    // files are supported the length far exceeds the allocated space.
    void sparse(int parent, const std::string& name, off_t length) {
        UniqueFd fd(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd || ::ftruncate(fd.get(), length) != 0 || ::pwrite(fd.get(), "head", 4, 0) != 4)
            fail("sparse", name);
        ++made_;
    }

    // A failure here or in symlink() is not fatal: the entry is just not counted, so a file system
    // without hard links can still hold the tree.
    void link(int parent, const std::string& target, const std::string& name) {
        if (::linkat(parent, target.c_str(), parent, name.c_str(), 0) == 0) ++made_;
    }

    void symlink(int parent, const std::string& target, const std::string& name) {
        if (::symlinkat(target.c_str(), parent, name.c_str()) == 0) ++made_;
    }

    // Draws twice, first the class and then the size: about 60 in 100 files get 0 to 511 bytes, 35
    // get 512 to 8703 and 5 get 8192 to 73727.
    size_t smallSize() {
        // Mostly tiny files, a few of some kilobytes.
        uint64_t r = random_.below(100);
        if (r < 60) return random_.below(512);
        if (r < 95) return 512 + random_.below(8192);
        return 8192 + random_.below(65536);
    }

    Random& random() { return random_; }

  private:
    // Reports errno, so it has to be called before anything else can overwrite it.
    [[noreturn]] static void fail(const char* what, const std::string& name) {
        std::fprintf(stderr, "make-tree: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
        std::exit(1);
    }

    int64_t budget_;
    int64_t made_ = 0;
    Random random_;
};

const char* const extensions[] = {"c", "h", "cpp", "js", "ts", "json", "md", "py", "o", "txt", "png", "svg"};

// Fills parent with width files, then recurses into one to three subfolders until depth reaches 0.
// Depth 6 gives seven levels if the budget lasts, with at most 1 + 3 + 9 + ... + 729 = 1093
// folders counting parent. Each level keeps its descriptor open while its subfolders are filled.
void sourceTree(Maker& m, int parent, int depth, int width) {
    for (int i = 0; i < width && !m.done(); ++i) {
        const char* ext = extensions[m.random().below(std::size(extensions))];
        m.file(parent, "file" + std::to_string(i) + "." + ext, m.smallSize());
    }
    if (depth == 0) return;
    int folders = 1 + static_cast<int>(m.random().below(3));
    for (int i = 0; i < folders && !m.done(); ++i) {
        UniqueFd sub = m.folder(parent, "module" + std::to_string(i));
        sourceTree(m, sub.get(), depth - 1, width);
    }
}

// The loops stop at the budget, but the main folders and fixed files are made regardless, so even
// the last project has its src, node_modules and build.
void project(Maker& m, int projects, int index) {
    UniqueFd dir = m.folder(projects, "project-" + std::to_string(index));
    m.file(dir.get(), "package.json", 300);
    m.file(dir.get(), "README.md", 2000);
    {
        UniqueFd src = m.folder(dir.get(), "src");
        sourceTree(m, src.get(), 6, 6);
    }
    {
        UniqueFd modules = m.folder(dir.get(), "node_modules");
        // 40 to 119 packages, each of 12 entries when complete: its folder, two files, lib and
        // eight parts.
        int packages = 40 + static_cast<int>(m.random().below(80));
        for (int p = 0; p < packages && !m.done(); ++p) {
            UniqueFd package = m.folder(modules.get(), "pkg-" + std::to_string(p));
            m.file(package.get(), "package.json", 400);
            m.file(package.get(), "index.js", m.smallSize());
            UniqueFd lib = m.folder(package.get(), "lib");
            for (int f = 0; f < 8 && !m.done(); ++f)
                m.file(lib.get(), "part" + std::to_string(f) + ".js", m.smallSize());
        }
    }
    {
        UniqueFd build = m.folder(dir.get(), "build");
        for (int f = 0; f < 30 && !m.done(); ++f)
            m.file(build.get(), "unit" + std::to_string(f) + ".o", m.smallSize());
        m.file(build.get(), "app", 200000);
        // Two names for one inode: a scan that sums every entry counts these blocks twice.
        m.link(build.get(), "app", "app-hardlink");
        m.symlink(build.get(), "../src", "src-link");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    int64_t entries = 100000;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--entries" && i + 1 < argc)
            entries = std::atoll(argv[++i]);
        else if (root.empty())
            root = arg;
        else {
            std::fprintf(stderr, "usage: make-tree DIR --entries N\n");
            return 2;
        }
    }
    // atoll gives 0 for text that does not start with a number, so such a count is rejected here
    // too.
    if (root.empty() || entries <= 0) {
        std::fprintf(stderr, "usage: make-tree DIR --entries N\n");
        return 2;
    }
    ::mkdir(root.c_str(), 0755);
    // The result of mkdir is not checked, since the folder may already exist; other failures show
    // up in this open.
    UniqueFd top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top) {
        std::fprintf(stderr, "make-tree: cannot open %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    Maker m(entries);

    // Media: a few large sparse files and names that are not UTF-8.
    {
        UniqueFd media = m.folder(top.get(), "Videos");
        for (int i = 0; i < 5; ++i)
            m.sparse(media.get(), "clip" + std::to_string(i) + ".mp4", (off_t{1} << 30) + i);
        // In UTF-8 the byte 0xE9 starts a multi-byte sequence, which the hyphen after it cannot
        // continue.
        m.file(media.get(), "caf\xE9-latin1.txt", 100);
        m.file(media.get(), "bad\xFF\xFEname", 10);
        // A newline is legal in a file name but splits it in two for tools that read one name per
        // line.
        m.file(media.get(), "line\nbreak", 10);
        m.symlink(media.get(), "/nonexistent/target", "dangling");
    }
    // Caches: wide and flat.
    {
        UniqueFd cache = m.folder(top.get(), ".cache");
        // The limit applies to everything made so far, media included, and is checked between
        // buckets only. For 100000 entries it is 20000: 11 entries exist before the first bucket,
        // each bucket adds 501, and the 40th ends at 20051.
        int64_t share = entries / 5;
        for (int b = 0; m.made() < share && !m.done(); ++b) {
            UniqueFd bucket = m.folder(cache.get(), "bucket" + std::to_string(b));
            for (int f = 0; f < 500 && !m.done(); ++f)
                m.file(bucket.get(), std::to_string(f), m.smallSize());
        }
    }
    // Projects until the budget is spent.
    UniqueFd projects = m.folder(top.get(), "projects");
    for (int i = 0; !m.done(); ++i)
        project(m, projects.get(), i);
    std::printf("%lld\n", static_cast<long long>(m.made()));
    return 0;
}
