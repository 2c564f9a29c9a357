#include "Platform/Localization.h"

#include <atomic>
#include <vector>

namespace quill {

namespace {
std::atomic<TranslationHook> installedHook{nullptr};
}

void setTranslationHook(TranslationHook hook) {
    installedHook.store(hook);
}

std::string translate(std::string_view context, std::string_view key) {
    TranslationHook hook = installedHook.load();
    return hook ? hook(context, key) : std::string(key);
}

std::string fillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::vector<std::string_view> list(values);
    std::string out;
    out.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            size_t index = static_cast<size_t>(pattern[i + 1] - '1');
            if (index < list.size()) {
                out.append(list[index]);
                ++i;
                continue;
            }
        }
        out.push_back(pattern[i]);
    }
    return out;
}

} // namespace quill
