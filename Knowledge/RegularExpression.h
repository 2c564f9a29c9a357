#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A PCRE2 expression (8-bit, UTF, JIT when available), compiled once and usable from any thread.
class RegularExpression {
  public:
    class Error : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Byte offsets into the subject; a group that took no part in the match has begin == npos.
    struct Range {
        size_t begin = std::string_view::npos;
        size_t end = std::string_view::npos;
        bool matched() const { return begin != std::string_view::npos; }
    };

    // Throws Error with the engine's own message when the expression does not compile.
    explicit RegularExpression(std::string_view pattern);

    const std::string& pattern() const { return pattern_; }
    int groupCount() const { return groupCount_; }
    // The number of a named group, or -1.
    int groupNumber(std::string_view name) const;

    // The first match in the subject (valid UTF-8): element 0 is the whole match, then each group.
    std::optional<std::vector<Range>> match(std::string_view subject) const;
    // Whether the expression matches somewhere in the subject.
    bool matches(std::string_view subject) const;

    // The text written so that each of its characters matches only itself.
    static std::string escape(std::string_view text);

  private:
    struct Code;
    std::string pattern_;
    std::shared_ptr<const Code> code_;
    int groupCount_ = 0;
};

} // namespace quill
