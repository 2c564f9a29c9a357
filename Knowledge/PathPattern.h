#pragma once

#include "Knowledge/RegularExpression.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A compiled rule path: a fixed anchor folder and the components to follow from there.
struct PathPattern {
    // Why a rule path does not compile.
    class Invalid : public std::exception {
      public:
        Invalid(std::string pattern, std::string reason);
        std::string pattern; // the source as written
        std::string reason;
        // "Invalid path pattern \"<pattern>\": <reason>"
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

      private:
        std::string description_;
    };

    struct Component {
        enum class Kind { literal, pattern, anyDepth };
        Kind kind = Kind::literal;
        std::string text;                                    // literal: the name; pattern: the component
        std::shared_ptr<const RegularExpression> expression; // pattern only
        std::vector<std::string> captureNames;               // pattern only, in order of appearance
        std::vector<int> captureGroups;                      // group number of each capture name

        bool isLiteral() const { return kind == Kind::literal; }
        bool isPattern() const { return kind == Kind::pattern; }
        bool isAnyDepth() const { return kind == Kind::anyDepth; }
    };

    std::string source; // as written, "~" not expanded
    std::string anchor; // absolute path of the leading plain folders, "/" when there are none
    std::vector<Component> rest;

    // Throws Invalid. `home` is the home folder's absolute path, which "~" stands for.
    PathPattern(std::string_view source, std::string_view home);

    // One path component: "**" is anyDepth; text without "*" or "{" is a literal; anything
    // else becomes an anchored expression with {name} placeholders. Throws Invalid for `source`.
    static Component compileComponent(std::string_view component, std::string_view source);
};

} // namespace quill
