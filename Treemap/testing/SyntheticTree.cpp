/*
 * Builds artificial file trees of set shapes, each through a callback that fills in the entries of
 * one folder at a time. State that must last across folders, such as the generator and the node
 * count, lives outside the callback and is captured by reference. The generators start from a
 * given or fixed seed, so the order of draws decides the result.
 */
#include "Treemap/testing/SyntheticTree.h"

namespace quill::testing {

FileTree folderChain(int64_t depth, uint64_t leafSize) {
    return buildSyntheticTree("/chain", [&](int64_t, int64_t level, std::vector<SyntheticEntry>& out) {
        if (level < depth)
            out.push_back({"d", NodeKind::directory, 0, 0});
        else
            out.push_back({"leaf", NodeKind::file, leafSize, 0});
    });
}

namespace {

// A small generator of our own, so that trees do not depend on the library's distributions.
struct Random {
    uint64_t state;
    uint64_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t x = state;
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        return x;
    }
    // `n` must not be 0. The result lies between 0 and n - 1.
    uint64_t below(uint64_t n) { return next() % n; }
    // 1 byte to about 100 MB, each order of magnitude alike.
    uint64_t size() {
        uint64_t magnitude = 1;
        for (uint64_t i = below(9); i > 0; --i)
            magnitude *= 10;
        // The exponent is 0 to 8, and a magnitude m gives m to 10m - 1: 1000 leads to sizes from
        // 1000 to 9999.
        return magnitude + below(magnitude * 9);
    }
};

} // namespace

FileTree bushyTree(int64_t nodes, uint64_t seed) {
    Random random{seed};
    // Counts the root already, and also makes each entry's name unique.
    int64_t made = 1;
    return buildSyntheticTree("/bushy", [&](int64_t, int64_t, std::vector<SyntheticEntry>& out) {
        const auto count = static_cast<int64_t>(2 + random.below(15));
        // Once `made` reaches `nodes`, folders still to be filled stay empty, which ends the
        // growth.
        for (int64_t i = 0; i < count && made < nodes; ++i, ++made) {
            const bool folder = random.below(3) == 0;
            out.push_back({(folder ? "dir" : "file") + std::to_string(made) +
                               (folder ? "" : ".ext" + std::to_string(random.below(20))),
                           folder ? NodeKind::directory : NodeKind::file, folder ? 0 : random.size(), 0});
        }
    });
}

FileTree flatTree(int64_t folders, int64_t filesPerFolder) {
    Random random{42};
    return buildSyntheticTree("/flat", [&](int64_t, int64_t depth, std::vector<SyntheticEntry>& out) {
        if (depth == 0) {
            for (int64_t i = 0; i < folders; ++i)
                out.push_back({"folder" + std::to_string(i), NodeKind::directory, 0, 0});
            return;
        }
        for (int64_t i = 0; i < filesPerFolder; ++i)
            out.push_back(
                {"file" + std::to_string(i) + ".dat", NodeKind::file, 1000 + random.below(9000), 0});
    });
}

FileTree hugeLeafTree(int64_t smallFiles) {
    return buildSyntheticTree("/huge", [&](int64_t, int64_t, std::vector<SyntheticEntry>& out) {
        out.push_back({"huge.img", NodeKind::file, 1ull << 40, 0});
        for (int64_t i = 0; i < smallFiles; ++i)
            out.push_back({"small" + std::to_string(i), NodeKind::file, 1, 0});
    });
}

} // namespace quill::testing
