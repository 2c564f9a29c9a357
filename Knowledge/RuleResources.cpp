#include "Knowledge/RuleResources.h"

#include "Knowledge/UnicodeText.h"

#include <algorithm>
#include <cstddef>

namespace quill {

namespace detail {
extern const RuleResource embeddedRuleFiles[];
extern const size_t embeddedRuleFileCount;
} // namespace detail

bool ruleFileNameLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is the order of the Unicode scalar values.
    return nfcNormalized(a) < nfcNormalized(b);
}

const std::vector<RuleResource>& shippedRuleFiles() {
    static const std::vector<RuleResource> files = [] {
        std::vector<RuleResource> list(detail::embeddedRuleFiles,
                                       detail::embeddedRuleFiles + detail::embeddedRuleFileCount);
        std::stable_sort(list.begin(), list.end(), [](const RuleResource& a, const RuleResource& b) {
            return ruleFileNameLess(a.fileName, b.fileName);
        });
        return list;
    }();
    return files;
}

} // namespace quill
