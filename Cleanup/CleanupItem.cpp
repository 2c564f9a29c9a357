/*
 * Maps removal methods to and from stored text, decides from an item's safety which methods it may
 * use, and hashes items, outcomes and results. The hashes nest: a result's hash starts from its
 * item's and mixes in its outcome's.
 */
#include "Cleanup/CleanupItem.h"

#include <functional>

namespace quill {

namespace {

// The old seed goes in shifted both ways, so the order of the calls counts: mixing a then b
// generally differs from b then a.
void combine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::string_view removalMethodName(RemovalMethod method) {
    return method == RemovalMethod::trash ? "trash" : "delete";
}

std::optional<RemovalMethod> removalMethodNamed(std::string_view name) {
    for (RemovalMethod m : allRemovalMethods)
        if (removalMethodName(m) == name) return m;
    return std::nullopt;
}

// An item with no safety equals neither value, so it is limited to the trash.
bool CleanupItem::allowsDelete() const {
    return safety == Safety::safe || safety == Safety::regenerates;
}

std::vector<RemovalMethod> CleanupItem::allowedMethods() const {
    if (allowsDelete()) return {RemovalMethod::trash, RemovalMethod::delete_};
    return {RemovalMethod::trash};
}

} // namespace quill

using quill::combine;

size_t std::hash<quill::CleanupItem>::operator()(const quill::CleanupItem& item) const noexcept {
    std::hash<std::string_view> text;
    size_t seed = 0;
    combine(seed, std::hash<int64_t>{}(item.node));
    combine(seed, text(item.path));
    combine(seed, text(item.title));
    combine(seed, std::hash<uint64_t>{}(item.size));
    // Presence is mixed in as 0 or 1 first, so a missing safety still leaves its mark on the hash.
    combine(seed, item.safety.has_value());
    if (item.safety) combine(seed, text(quill::safetyName(*item.safety)));
    combine(seed, text(quill::removalMethodName(item.method)));
    return seed;
}

size_t std::hash<quill::CleanupOutcome>::operator()(const quill::CleanupOutcome& outcome) const noexcept {
    size_t seed = static_cast<size_t>(outcome.kind());
    // Removed outcomes are built with an empty reason, so the kind alone covers them.
    if (!outcome.isRemoved()) combine(seed, std::hash<std::string_view>{}(outcome.reason()));
    return seed;
}

size_t std::hash<quill::CleanupResult>::operator()(const quill::CleanupResult& result) const noexcept {
    size_t seed = std::hash<quill::CleanupItem>{}(result.item);
    combine(seed, std::hash<quill::CleanupOutcome>{}(result.outcome));
    combine(seed, std::hash<uint64_t>{}(result.freedBytes));
    return seed;
}
