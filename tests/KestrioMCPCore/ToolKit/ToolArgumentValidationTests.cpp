/*
 * Checks how tool arguments are measured against the parameter names a tool declares. editDistance
 * counts character edits, and closestName picks at most one suggestion for a wrong name.
 * declaredParameterNames reads names from a tool's input schema, and rejection combines these into
 * an error object when any argument name is undeclared. Argument values never matter here, only
 * their names.
 */
#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"

#include "Support/ScriptedTool.h"

#include <gtest/gtest.h>

using namespace kestrio;
using ToolArgumentValidation::NameSet;

namespace {

// The parameters of the batch tool in the cases below; rejections list them in this sorted order.
const NameSet batchNames = {"pauseMs", "steps", "stopOnError", "timeout"};

// Every member holds 1, since only the names are checked.
Json::Value argumentsNamed(std::initializer_list<const char*> names) {
    Json::Value arguments = Json::Value::object();
    for (const char* name : names) {
        arguments[name] = 1;
    }
    return arguments;
}

} // namespace

TEST(ToolArgumentValidationEditDistance, CountsCharactersNotBytes) {
    struct Case {
        std::string a, b;
        std::size_t distance;
    };
    // Plain edits count as in Levenshtein distance, so kitten to sitting is 3. The multibyte cases
    // show the count runs over characters, not bytes: two three-byte characters against one give
    // 1, and the two accented spellings score 0.
    const Case cases[] = {
        {"", "abc", 3},
        {"abc", "", 3},
        {"", "", 0},
        {"kitten", "sitting", 3},
        {"flaw", "lawn", 2},
        {"timout", "timeout", 1},
        {"\xC3\xA9t\xC3\xA9", "e\xCC\x81te\xCC\x81", 0},             // precomposed vs combining accents
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D", 1}, // a skin-toned emoji is one character
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5", 1},
    };
    // Both argument orders must give the same distance.
    for (const Case& c : cases) {
        EXPECT_EQ(ToolArgumentValidation::editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(ToolArgumentValidation::editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(ToolArgumentValidationClosestName, CaseMatchWinsThenNearestWithinTheLengthLimit) {
    struct Case {
        std::string name;
        NameSet declared;
        std::optional<std::string> suggestion;
    };
    // A case-insensitive match is taken before any distance check, whatever its length. Otherwise
    // the nearest name wins if its distance stays within a limit that grows with the length of the
    // given name; the cases fix it at 1 up to four characters, 2 at six or seven, and 3 at nine.
    const Case cases[] = {
        {"Timeout", batchNames, "timeout"},
        {"timout", batchNames, "timeout"},                        // six characters: limit 2, distance 1
        {"tmt", batchNames, std::nullopt},                        // three characters: limit 1, distance 4
        {"z", {"x", "y"}, "x"},                                   // a tie goes to the name that sorts first
        {"ab", {"xy"}, std::nullopt},                             // short names tolerate one edit only
        {"abcd", {"abxy"}, std::nullopt},                         // four characters: limit 1
        {"abcdefg", {"abcdexy"}, "abcdexy"},                      // seven characters: limit 2
        {"abcdefxyz", {"abcdefghi"}, "abcdefghi"},                // nine characters: limit 3
        {"abcdewxyz", {"abcdefghi"}, std::nullopt},               // distance 4 is beyond any limit
        {"foobarbazqux", {"ab", "FOOBARBAZQUX"}, "FOOBARBAZQUX"}, // case-only match, whatever its length
        {"REF", {"Ref", "ref2"}, "Ref"},
        {"Ref", {"ref"}, "ref"},
        {"anything", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolArgumentValidation::closestName(c.name, c.declared), c.suggestion) << c.name;
    }
}

TEST(ToolArgumentValidationClosestName, StaysQuickForAHugeName) {
    // A name of 1,048,576 characters is too far from every declared name to get a suggestion. The
    // test guards that reaching this answer does not take long.
    const std::string huge(1 << 20, 'q');
    EXPECT_EQ(ToolArgumentValidation::closestName(huge, batchNames), std::nullopt);
}

TEST(ToolArgumentValidationDeclaredNames, ReadsTheSchemaPropertiesOrNothing) {
    auto tool = TestSupport::ScriptedTool::answering("t", "", {"b", "a"});
    // Property names come back as a sorted set, whatever their order in the schema.
    EXPECT_EQ(ToolArgumentValidation::declaredParameterNames(*tool), (NameSet{"a", "b"}));

    // No inputSchema, a schema that is a string, a schema without properties, and properties given
    // as an array all yield no names.
    for (const Json::Value& descriptor : {
             Json::Value{{"name", "t"}},
             Json::Value{{"name", "t"}, {"inputSchema", "object"}},
             Json::Value{{"name", "t"}, {"inputSchema", {{"type", "object"}}}},
             Json::Value{{"name", "t"}, {"inputSchema", {{"properties", {1, 2}}}}},
         }) {
        tool->setDescriptor(descriptor);
        EXPECT_TRUE(ToolArgumentValidation::declaredParameterNames(*tool).empty()) << descriptor.dump();
    }
}

TEST(ToolArgumentValidationRejection, AcceptsDeclaredNamesOnly) {
    EXPECT_FALSE(ToolArgumentValidation::rejection(Json::Value::object(), "batch", batchNames));
    EXPECT_FALSE(ToolArgumentValidation::rejection(Json::Value::object(), "none", {}));
    // A declared name is accepted even when its value is null.
    EXPECT_FALSE(ToolArgumentValidation::rejection(Json::Value{{"timeout", nullptr}}, "batch", batchNames));
    EXPECT_FALSE(
        ToolArgumentValidation::rejection(argumentsNamed({"steps", "pauseMs"}), "batch", batchNames));
    // Declared names are skipped and the rest are sorted by byte value, so the uppercase B comes
    // before a and b.
    EXPECT_EQ(
        ToolArgumentValidation::unknownParameterNames(argumentsNamed({"b", "a", "steps", "B"}), batchNames),
        (std::vector<std::string>{"B", "a", "b"}));
}

TEST(ToolArgumentValidationRejection, WritesTheObjectAndOneOfThreeSentences) {
    struct Case {
        Json::Value arguments;
        std::string tool;
        NameSet declared;
        Json::Value expected;
    };
    // The sentence depends on the case. One unknown name with a suggestion gets the did-you-mean
    // form. Other unknowns, including several that all have suggestions, get the list of accepted
    // names. A tool with no declared names says it takes no arguments. didYouMean appears only
    // when some unknown name has a suggestion, and acceptedParameters is an empty array when
    // nothing is declared.
    const Case cases[] = {
        {argumentsNamed({"Timeout"}),
         "batch",
         batchNames,
         {{"ok", false},
          {"error", "unknown_parameter"},
          {"tool", "batch"},
          {"unknownParameters", {"Timeout"}},
          {"acceptedParameters", {"pauseMs", "steps", "stopOnError", "timeout"}},
          {"didYouMean", {{"Timeout", "timeout"}}},
          {"howToFix", "`batch` has no `Timeout` parameter \u2014 did you mean `timeout`?"}}},
        {argumentsNamed({"tmt"}),
         "batch",
         batchNames,
         {{"ok", false},
          {"error", "unknown_parameter"},
          {"tool", "batch"},
          {"unknownParameters", {"tmt"}},
          {"acceptedParameters", {"pauseMs", "steps", "stopOnError", "timeout"}},
          {"howToFix",
           "`batch` does not accept `tmt`. It accepts: `pauseMs`, `steps`, `stopOnError`, `timeout`."}}},
        {argumentsNamed({"timout", "step"}),
         "batch",
         batchNames,
         {{"ok", false},
          {"error", "unknown_parameter"},
          {"tool", "batch"},
          {"unknownParameters", {"step", "timout"}},
          {"acceptedParameters", {"pauseMs", "steps", "stopOnError", "timeout"}},
          {"didYouMean", {{"step", "steps"}, {"timout", "timeout"}}},
          {"howToFix", "`batch` does not accept `step`, `timout`. It accepts: `pauseMs`, `steps`, "
                       "`stopOnError`, `timeout`."}}},
        {argumentsNamed({"foo", "bar"}),
         "version",
         {},
         {{"ok", false},
          {"error", "unknown_parameter"},
          {"tool", "version"},
          {"unknownParameters", {"bar", "foo"}},
          {"acceptedParameters", Json::Value::array()},
          {"howToFix", "`version` takes no arguments, so `bar`, `foo` cannot be passed."}}},
        {argumentsNamed({"Ref"}),
         "press",
         {"ref"},
         {{"ok", false},
          {"error", "unknown_parameter"},
          {"tool", "press"},
          {"unknownParameters", {"Ref"}},
          {"acceptedParameters", {"ref"}},
          {"didYouMean", {{"Ref", "ref"}}},
          {"howToFix", "`press` has no `Ref` parameter \u2014 did you mean `ref`?"}}},
    };
    for (const Case& c : cases) {
        const auto rejection = ToolArgumentValidation::rejection(c.arguments, c.tool, c.declared);
        ASSERT_TRUE(rejection) << c.arguments.dump();
        EXPECT_EQ(*rejection, c.expected) << rejection->dump();
    }
}

// This overload takes the tool name and the declared names from the tool itself, so quer, one edit
// from query, gets query as its suggestion.
TEST(ToolArgumentValidationRejection, ForAToolUsesItsNameAndSchema) {
    const auto tool = TestSupport::ScriptedTool::answering("find", "", {"query"});
    const auto rejection = ToolArgumentValidation::rejection(argumentsNamed({"quer"}), *tool);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->value("tool", ""), "find");
    EXPECT_EQ(rejection->value("didYouMean", Json::Value()), (Json::Value{{"quer", "query"}}));
}
