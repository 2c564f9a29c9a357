#include "Knowledge/PathPattern.h"

namespace quill {

namespace {

bool isCaptureName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

constexpr std::string_view versionExpression = "(?<![0-9.])(?<version>[0-9]+(?:\\.[0-9]+)*)";

} // namespace

PathPattern::Invalid::Invalid(std::string pattern_, std::string reason_)
    : pattern(std::move(pattern_)), reason(std::move(reason_)),
      description_("Invalid path pattern \"" + pattern + "\": " + reason) {}

PathPattern::Component PathPattern::compileComponent(std::string_view component, std::string_view source) {
    Component result;
    if (component == "**") {
        result.kind = Component::Kind::anyDepth;
        return result;
    }
    result.text = std::string(component);
    if (component.find_first_of("*{") == std::string_view::npos) {
        result.kind = Component::Kind::literal;
        return result;
    }
    result.kind = Component::Kind::pattern;
    std::string expression = "^";
    std::string buffer;
    for (size_t i = 0; i < component.size(); ++i) {
        char c = component[i];
        if (c == '*') {
            expression += RegularExpression::escape(buffer) + "[^/]*";
            buffer.clear();
        } else if (c == '{') {
            size_t close = component.find('}', i + 1);
            if (close == std::string_view::npos) throw Invalid(std::string(source), "unclosed {");
            std::string_view name = component.substr(i + 1, close - i - 1);
            if (!isCaptureName(name))
                throw Invalid(std::string(source), "capture names must be letters and digits");
            expression += RegularExpression::escape(buffer);
            buffer.clear();
            if (name == "version")
                expression += versionExpression;
            else
                expression += "(?<" + std::string(name) + ">.+)";
            result.captureNames.emplace_back(name);
            i = close;
        } else {
            buffer.push_back(c);
        }
    }
    expression += RegularExpression::escape(buffer) + "$";
    try {
        result.expression = std::make_shared<const RegularExpression>(expression);
    } catch (const RegularExpression::Error& error) {
        throw Invalid(std::string(source), error.what());
    }
    for (const auto& name : result.captureNames)
        result.captureGroups.push_back(result.expression->groupNumber(name));
    return result;
}

PathPattern::PathPattern(std::string_view source_, std::string_view home) : source(source_) {
    // The home folder is a literal: a "{" or "*" in its name must neither throw nor match
    // other folders.
    std::vector<std::string> anchorParts;
    auto splitInto = [](std::string_view path, auto&& take) {
        size_t start = 0;
        while (start < path.size()) {
            size_t slash = path.find('/', start);
            if (slash == std::string_view::npos) slash = path.size();
            if (slash > start) take(path.substr(start, slash - start));
            start = slash + 1;
        }
    };
    std::string_view working = source_;
    const bool fromHome = source_ == "~" || source_.starts_with("~/");
    if (fromHome) {
        splitInto(home, [&](std::string_view name) { anchorParts.emplace_back(name); });
        working.remove_prefix(1);
    }
    // Written out, the path starts with the home folder's "/" ("/" itself included), or its own.
    if (!(fromHome && !home.empty() ? home : working).starts_with("/"))
        throw Invalid(source, "must start with / or ~/");

    bool inRest = false;
    splitInto(working, [&](std::string_view piece) {
        Component component = compileComponent(piece, source);
        if (!inRest && component.isLiteral())
            anchorParts.push_back(std::move(component.text));
        else {
            inRest = true;
            rest.push_back(std::move(component));
        }
    });
    anchor = "/";
    for (size_t i = 0; i < anchorParts.size(); ++i) {
        if (i > 0) anchor += "/";
        anchor += anchorParts[i];
    }
    size_t anyDepthCount = 0;
    for (const auto& component : rest)
        anyDepthCount += component.isAnyDepth();
    if (anyDepthCount >= 2) throw Invalid(source, "only one ** is supported");
    if (!rest.empty() && rest.back().isAnyDepth()) throw Invalid(source, "can't end with **");
}

} // namespace quill
