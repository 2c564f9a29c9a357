#include "Knowledge/Rule.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quill {
namespace {

using Json = nlohmann::json;

Json minimalRule() {
    return Json{{"id", "r"},        {"title", "T"},     {"category", "python"},
                {"paths", {"~/x"}}, {"safety", "safe"}, {"summary", "S"}};
}

Json fullRule() {
    Json rule = minimalRule();
    rule["kind"] = "directory";
    rule["details"] = "D";
    rule["advice"] = "A";
    rule["commands"] = Json::array(
        {{{"command", "c"}, {"explanation", "e"}, {"runnable", false}, {"admin", true}, {"preview", "p"}}});
    rule["links"] = Json::array({{{"title", "Docs"}, {"url", "https://example.org/a?b=c%20d"}}});
    rule["requiresSibling"] = {"package.json"};
    rule["family"] = "F";
    rule["versionGroup"] = "{name}";
    rule["detect"] = Json::array({{{"type", "unused"}, {"days", 30}}});
    rule["suggest"] = "always";
    rule["groupTitle"] = "G";
    rule["label"] = "L";
    return rule;
}

std::string fileWith(const Json& rule, const Json& schema = 1) {
    return Json{{"schema", schema}, {"rules", Json::array({rule})}}.dump();
}

TEST(RuleFile, DecodesEveryField) {
    RuleFile file = RuleFile::decode(fileWith(fullRule(), 3));
    EXPECT_EQ(file.schema, 3);
    ASSERT_EQ(file.rules.size(), 1u);
    const Rule& r = file.rules[0];
    EXPECT_EQ(r.id, "r");
    EXPECT_EQ(r.category, RuleCategory::python);
    EXPECT_EQ(r.paths, std::vector<std::string>{"~/x"});
    EXPECT_EQ(r.kind, Rule::Kind::directory);
    EXPECT_EQ(r.safety, Safety::safe);
    ASSERT_TRUE(r.commands);
    EXPECT_EQ((*r.commands)[0], (Rule::Command{"c", "e", false, true, "p"}));
    EXPECT_FALSE((*r.commands)[0].isRunnable());
    ASSERT_TRUE(r.links);
    EXPECT_EQ((*r.links)[0].url, "https://example.org/a?b=c%20d");
    EXPECT_EQ(r.requiresSibling, std::vector<std::string>{"package.json"});
    ASSERT_TRUE(r.detect);
    EXPECT_EQ((*r.detect)[0], (Rule::Detector{Rule::DetectorType::unused, 30}));
    EXPECT_EQ(r.suggest, Rule::Suggestion::always);
    EXPECT_EQ(r.groupTitle, "G");
    EXPECT_EQ(r.label, "L");
}

TEST(RuleFile, OptionalKeysMissingOrNullAreAbsentAndExtraKeysIgnored) {
    Json rule = minimalRule();
    rule["notes"] = "ignored";
    rule["kind"] = nullptr;
    rule["commands"] = Json::array({{{"command", "c"}, {"explanation", "e"}, {"admin", nullptr}, {"x", 1}}});
    Json document = {{"schema", 1}, {"rules", {rule}}, {"comment", {1, 2}}};
    RuleFile file = RuleFile::decode(document.dump());
    const Rule& r = file.rules.at(0);
    EXPECT_FALSE(r.kind);
    EXPECT_FALSE(r.details);
    EXPECT_FALSE(r.suggest);
    const Rule::Command& command = r.commands->at(0);
    EXPECT_TRUE(command.isRunnable());
    EXPECT_FALSE(command.admin.value_or(false));
    EXPECT_FALSE(command.preview);

    Json empty = minimalRule();
    empty["paths"] = Json::array();
    EXPECT_TRUE(RuleFile::decode(fileWith(empty)).rules.at(0).paths.empty());
}

TEST(RuleFile, RequiredKeysMissingOrNullFailTheFile) {
    for (const char* key : {"id", "title", "category", "paths", "safety", "summary"}) {
        for (bool asNull : {false, true}) {
            Json rule = minimalRule();
            if (asNull)
                rule[key] = nullptr;
            else
                rule.erase(key);
            EXPECT_THROW(RuleFile::decode(fileWith(rule)), RuleDecodingError)
                << key << (asNull ? " null" : " missing");
        }
    }
    struct Nested {
        const char* array;
        Json element;
    };
    for (const Nested& nested :
         {Nested{"commands", {{"explanation", "e"}}}, Nested{"commands", {{"command", "c"}}},
          Nested{"links", {{"url", "https://a.b"}}}, Nested{"links", {{"title", "t"}}},
          Nested{"detect", {{"days", 3}}}}) {
        Json rule = minimalRule();
        rule[nested.array] = Json::array({nested.element});
        EXPECT_THROW(RuleFile::decode(fileWith(rule)), RuleDecodingError) << nested.element.dump();
    }
    EXPECT_THROW(RuleFile::decode(R"({"rules": []})"), RuleDecodingError);
    // A number no double holds, even under a key nobody reads, is a decoding error too.
    EXPECT_THROW(RuleFile::decode(R"({"schema": 1, "rules": [], "note": 1e400})"), RuleDecodingError);
    EXPECT_THROW(RuleFile::decode(R"({"schema": 1})"), RuleDecodingError);
    EXPECT_THROW(RuleFile::decode(R"({"schema": null, "rules": []})"), RuleDecodingError);
}

TEST(RuleFile, WrongTypesAndTextsFailTheFile) {
    struct Case {
        const char* key;
        Json value;
    };
    const Case cases[] = {
        {"id", 5},
        {"title", true},
        {"category", "Python"},
        {"category", 1},
        {"paths", "~/x"},
        {"paths", {1}},
        {"kind", "folder"},
        {"safety", "Safe"},
        {"summary", {"a"}},
        {"details", 1},
        {"commands", {{"command", "c"}, {"explanation", "e"}}},
        {"commands", Json::array({{{"command", "c"}, {"explanation", "e"}, {"runnable", "true"}}})},
        {"commands", Json::array({{{"command", "c"}, {"explanation", "e"}, {"admin", 1}}})},
        {"commands", Json::array({{{"command", 7}, {"explanation", "e"}}})},
        {"links", Json::array({{{"title", "t"}, {"url", ""}}})},
        {"links", Json::array({{{"title", "t"}, {"url", "https://a b"}}})},
        {"links", Json::array({{{"title", "t"}, {"url", "no scheme"}}})},
        {"requiresSibling", "package.json"},
        {"detect", Json::array({{{"type", "OlderVersion"}}})},
        {"detect", Json::array({{{"type", "unused"}, {"days", 1.5}}})},
        {"detect", Json::array({{{"type", "unused"}, {"days", "30"}}})},
        {"suggest", "sometimes"},
        {"groupTitle", Json::object()},
    };
    for (const Case& c : cases) {
        Json rule = minimalRule();
        rule[c.key] = c.value;
        EXPECT_THROW(RuleFile::decode(fileWith(rule)), RuleDecodingError) << c.key << " = " << c.value.dump();
    }
    for (const Json& schema : {Json(1.5), Json("1"), Json(true), Json(1e19)})
        EXPECT_THROW(RuleFile::decode(fileWith(minimalRule(), schema)), RuleDecodingError) << schema.dump();
    EXPECT_THROW(RuleFile::decode(R"({"schema": 1, "rules": {}})"), RuleDecodingError);
    EXPECT_THROW(RuleFile::decode(R"([1])"), RuleDecodingError);
    EXPECT_THROW(RuleFile::decode(R"({"schema": 1, "rules": [)"), RuleDecodingError);
}

TEST(RuleFile, IntegralNumbersAreIntegers) {
    Json rule = minimalRule();
    rule["detect"] = Json::array({{{"type", "olderVersion"}, {"days", 1.0}}});
    EXPECT_EQ(RuleFile::decode(fileWith(rule, 2.0)).schema, 2);
    EXPECT_EQ(RuleFile::decode(fileWith(rule)).rules[0].detect->at(0).days, 1);
}

TEST(RuleFile, ErrorNamesThePlaceAndTheReason) {
    Json good = minimalRule();
    Json bad = minimalRule();
    bad.erase("summary");
    std::string text = Json{{"schema", 1}, {"rules", {good, bad}}}.dump();
    try {
        RuleFile::decode(text);
        FAIL();
    } catch (const RuleDecodingError& error) {
        EXPECT_EQ(std::string(error.what()), "rules[1].summary: required key is missing or null");
    }
}

TEST(RuleModel, EnumerationsReadOnlyTheirCaseNames) {
    for (RuleCategory category : allRuleCategories)
        EXPECT_EQ(ruleCategoryNamed(ruleCategoryName(category)), category);
    for (Safety safety : allSafetyLevels)
        EXPECT_EQ(safetyNamed(safetyName(safety)), safety);
    EXPECT_FALSE(ruleCategoryNamed("Xcode"));
    EXPECT_FALSE(Rule::detectorTypeNamed("olderversion"));
    EXPECT_EQ(Rule::detectorTypeNamed("deviceBackup"), Rule::DetectorType::deviceBackup);
    EXPECT_FALSE(Rule::kindNamed(""));
    EXPECT_EQ(ruleCategoryName(RuleCategory::apps), "apps");
    EXPECT_EQ(allRuleCategories.front(), RuleCategory::xcode);
}

TEST(RuleModel, SafetyIsOrderedByPosition) {
    EXPECT_TRUE(Safety::safe < Safety::keep);
    EXPECT_FALSE(Safety::caution < Safety::regenerates);
    for (Safety s : allSafetyLevels)
        EXPECT_FALSE(s < s);
}

TEST(RuleModel, CommandEqualityAndHashCoverPresence) {
    Rule::Command a{"c", "e", std::nullopt, std::nullopt, std::nullopt};
    Rule::Command b{"c", "e", true, std::nullopt, std::nullopt};
    EXPECT_NE(a, b); // an explicit true is not an absent value
    EXPECT_TRUE(a.isRunnable() && b.isRunnable());
    Rule::Command c = a;
    EXPECT_EQ(a, c);
    EXPECT_EQ(std::hash<Rule::Command>()(a), std::hash<Rule::Command>()(c));
}

} // namespace
} // namespace quill
