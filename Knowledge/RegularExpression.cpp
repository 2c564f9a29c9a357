#include "Knowledge/RegularExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace quill {

struct RegularExpression::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

// Match data sized for the largest expression this thread has used; reused across calls so
// that matching many names allocates nothing.
struct MatchData {
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;
    ~MatchData() { pcre2_match_data_free(data); }

    pcre2_match_data* get(uint32_t needed) {
        if (needed > pairs) {
            pcre2_match_data_free(data);
            pairs = std::max<uint32_t>(needed, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        return data;
    }
};

thread_local MatchData threadMatchData;

} // namespace

RegularExpression::RegularExpression(std::string_view pattern) : pattern_(pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                                     PCRE2_UTF, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(errorCode, buffer, sizeof buffer);
        throw Error(std::string(reinterpret_cast<const char*>(buffer)) + " at offset " +
                    std::to_string(errorOffset));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // falls back to the interpreter when JIT is missing
    auto owner = std::make_shared<Code>();
    owner->code = code;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = static_cast<int>(captures);
    code_ = std::move(owner);
}

int RegularExpression::groupNumber(std::string_view name) const {
    std::string terminated(name);
    int number =
        pcre2_substring_number_from_name(code_->code, reinterpret_cast<PCRE2_SPTR>(terminated.c_str()));
    return number > 0 ? number : -1;
}

std::optional<std::vector<RegularExpression::Range>>
RegularExpression::match(std::string_view subject) const {
    uint32_t pairs = static_cast<uint32_t>(groupCount_) + 1;
    pcre2_match_data* data = threadMatchData.get(pairs);
    int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                         data, nullptr);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::vector<Range> ranges(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        ranges[i] = {ovector[2 * i], ovector[2 * i + 1]};
    }
    return ranges;
}

bool RegularExpression::matches(std::string_view subject) const {
    pcre2_match_data* data = threadMatchData.get(static_cast<uint32_t>(groupCount_) + 1);
    return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                       nullptr) >= 0;
}

std::string RegularExpression::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A backslash before any ASCII non-alphanumeric character makes it literal; other
        // bytes (letters, digits, UTF-8 sequences) already match themselves.
        if (u < 0x80 && !alphanumeric) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace quill
