#include "Knowledge/PathPattern.h"

#include "Knowledge/Matcher.h"
#include "Knowledge/Version.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

const std::string home = "/home/me";

// A compact picture of the components: L:name, P:regex, **.
std::string describe(const std::vector<PathPattern::Component>& rest) {
    std::string out;
    for (const auto& component : rest) {
        if (!out.empty()) out += " ";
        if (component.isLiteral()) out += "L:" + component.text;
        if (component.isPattern()) out += "P:" + component.expression->pattern();
        if (component.isAnyDepth()) out += "**";
    }
    return out;
}

TEST(PathPattern, CompilesAnchorAndComponents) {
    struct Case {
        std::string source;
        std::string anchor;
        std::string rest;
    };
    const Case cases[] = {
        {"~", "/home/me", ""},
        {"~/", "/home/me", ""},
        {"~/Library/Caches/*", "/home/me/Library/Caches", "P:^[^/]*$"},
        {"/tmp//x/", "/tmp/x", ""},
        {"/", "/", ""},
        {"/a/*/b", "/a", "P:^[^/]*$ L:b"},
        {"/a/**/b/*.log", "/a", "** L:b P:^[^/]*\\.log$"},
        {"/a/{name}-{version}", "/a", "P:^(?<name>.+)\\-(?<![0-9.])(?<version>[0-9]+(?:\\.[0-9]+)*)$"},
        {"/**/b", "/", "** L:b"},
        {"/a/x}", "/a/x}", ""},
        {"/a/b?[c]", "/a/b?[c]", ""},
        {"/a/a**b", "/a", "P:^a[^/]*[^/]*b$"},
        {"/a/x*{n}}y", "/a", "P:^x[^/]*(?<n>.+)\\}y$"},
    };
    for (const Case& c : cases) {
        PathPattern pattern(c.source, home);
        EXPECT_EQ(pattern.source, c.source);
        EXPECT_EQ(pattern.anchor, c.anchor) << c.source;
        EXPECT_EQ(describe(pattern.rest), c.rest) << c.source;
    }
    PathPattern named("/a/{x}{version}", home);
    EXPECT_EQ(named.rest.at(0).captureNames, (std::vector<std::string>{"x", "version"}));
}

TEST(PathPattern, TakesTheHomeFolderAsALiteral) {
    const std::pair<std::string, std::string> homes[] = {
        {"/home/{ann}", "/home/{ann}/.cache"},
        {"/home/a*b", "/home/a*b/.cache"},
        {"/home/x{", "/home/x{/.cache"},
        {"/srv/**/me", "/srv/**/me/.cache"},
    };
    for (const auto& [folder, anchor] : homes) {
        PathPattern pattern("~/.cache/*", folder);
        EXPECT_EQ(pattern.anchor, anchor) << folder;
        EXPECT_EQ(describe(pattern.rest), "P:^[^/]*$") << folder;
        EXPECT_EQ(PathPattern("~", folder).anchor, folder);
    }
    // A home folder of "/" (the fallback without a home) is still a home.
    EXPECT_EQ(PathPattern("~", "/").anchor, "/");
    EXPECT_EQ(PathPattern("~/.cache", "/").anchor, "/.cache");
}

TEST(PathPattern, RefusesInvalidPatterns) {
    struct Case {
        std::string source;
        std::string reason; // empty: the expression engine's own text
    };
    const Case cases[] = {
        {"relative/path", "must start with / or ~/"},
        {"", "must start with / or ~/"},
        {"~user/x", "must start with / or ~/"},
        {"Library/Caches", "must start with / or ~/"},
        {"/a/**", "can't end with **"},
        {"/a/**/b/**/c", "only one ** is supported"},
        {"/a/**/**", "only one ** is supported"},
        {"/a/{x", "unclosed {"},
        {"/a/{}", "capture names must be letters and digits"},
        {"/a/{my-name}", "capture names must be letters and digits"},
        {"/a/{x}{", "unclosed {"},
        {"/{x/**/b/**/c", "unclosed {"}, // components fail before the ** count
        {"/a/{x}-{x}", ""},
    };
    for (const Case& c : cases) {
        try {
            PathPattern pattern(c.source, home);
            ADD_FAILURE() << c.source << " compiled";
        } catch (const PathPattern::Invalid& invalid) {
            EXPECT_EQ(invalid.pattern, c.source);
            if (c.reason.empty())
                EXPECT_FALSE(invalid.reason.empty());
            else
                EXPECT_EQ(invalid.reason, c.reason) << c.source;
        }
    }
    try {
        PathPattern pattern("/a/**", home);
    } catch (const PathPattern::Invalid& invalid) {
        EXPECT_EQ(invalid.description(), "Invalid path pattern \"/a/**\": can't end with **");
        EXPECT_STREQ(invalid.what(), "Invalid path pattern \"/a/**\": can't end with **");
    }
}

TEST(PathPattern, ComponentsMatchWholeNamesAndCapture) {
    struct Case {
        std::string component;
        std::string name;
        bool matches;
        Captures captures;
        std::string text;
    };
    const Case cases[] = {
        {"{a}-{b}", "x-y-z", true, {{"a", "x-y"}, {"b", "z"}}, "#-#"},
        {"{name}{version}", "tool1.2.3", true, {{"name", "tool"}, {"version", "1.2.3"}}, "##"},
        {"v{version}", "v1.2a", false, {}, ""},
        {"v{version}", "v1.20", true, {{"version", "1.20"}}, "v#"},
        {"tool-{version}", "tool-1.2.3", true, {{"version", "1.2.3"}}, "tool-#"},
        {"*.log", ".log", true, {}, ".log"},
        {"*.log", "a.log", true, {}, "a.log"},
        {"*.log", "a.log.1", false, {}, ""},
        {"*.LOG", "a.log", false, {}, ""},
        {"{name}.avd", "Pixel é.avd", true, {{"name", "Pixel é"}}, "#.avd"},
        {"{name}.avd", ".avd", false, {}, ""},
        {"a(b)*", "a(b)c", true, {}, "a(b)c"},
        {"gradle-{version}-{flavor}",
         "gradle-8.4-all",
         true,
         {{"version", "8.4"}, {"flavor", "all"}},
         "gradle-#-#"},
    };
    for (const Case& c : cases) {
        auto component = PathPattern::compileComponent(c.component, "/x/" + c.component);
        auto result = Matcher::matchName(component, c.name);
        ASSERT_EQ(result.has_value(), c.matches) << c.component << " on " << c.name;
        if (!result) continue;
        EXPECT_EQ(result->captures, c.captures) << c.component << " on " << c.name;
        EXPECT_EQ(result->text, c.text) << c.component << " on " << c.name;
    }
}

TEST(Version, ReadsDottedIntegers) {
    struct Case {
        std::string text;
        std::optional<std::vector<int64_t>> parts;
    };
    const Case cases[] = {
        {"1.10", std::vector<int64_t>{1, 10}},
        {"1..2", std::vector<int64_t>{1, 2}},
        {"+3", std::vector<int64_t>{3}},
        {"-1.2", std::vector<int64_t>{-1, 2}},
        {".5.", std::vector<int64_t>{5}},
        {"9223372036854775807", std::vector<int64_t>{INT64_MAX}},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.x", std::nullopt},
        {"v1", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"1 ", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const Case& c : cases) {
        auto version = Version::parse(c.text);
        ASSERT_EQ(version.has_value(), c.parts.has_value()) << c.text;
        if (!version) continue;
        EXPECT_EQ(version->parts, *c.parts) << c.text;
        EXPECT_EQ(version->description, c.text);
    }
}

TEST(Version, ComparesPartByPartWithMissingPartsAsZero) {
    auto v = [](const char* text) { return *Version::parse(text); };
    EXPECT_GT(v("1.10"), v("1.2"));
    EXPECT_LT(v("1.2"), v("1.2.1"));
    EXPECT_LT(v("1.-1"), v("1"));
    EXPECT_EQ(v("2"), v("2.0.0"));
    EXPECT_EQ(v("01"), v("1"));
    EXPECT_EQ(v("2").hash(), v("2.0.0").hash());
    EXPECT_EQ(v("0").hash(), v("0.0").hash());
    EXPECT_FALSE(v("3") < v("3.0"));
    EXPECT_EQ(v("1.2.0").text(), "1.2.0");
}

} // namespace
} // namespace quill
