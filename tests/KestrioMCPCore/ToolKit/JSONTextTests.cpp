/*
 * Checks JSONText. from writes only objects and arrays, pretty-printed with sorted keys, and gives
 * null for scalars or content it cannot write. object parses only containers and refuses invalid
 * UTF-8, which objectFromText instead repairs. quotedLiteral wraps a string in quotes and escapes
 * it.
 */
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrio;

TEST(JSONTextFrom, WritesContainersPrettySortedAndEverythingElseAsNull) {
    EXPECT_EQ(JSONText::from(Json::Value("text")), "null");
    EXPECT_EQ(JSONText::from(Json::Value(3)), "null");
    EXPECT_EQ(JSONText::from(Json::Value(true)), "null");
    EXPECT_EQ(JSONText::from(Json::Value()), "null");
    EXPECT_EQ(JSONText::from(Json::Value::object()), "{}");
    // One NaN member turns the whole object into null, not just that value.
    EXPECT_EQ(JSONText::from(Json::Value{{"x", std::nan("")}}), "null");
    // The output uses a two-space indent, " : " between key and value, keys sorted at every depth,
    // and \/ for each slash.
    EXPECT_EQ(
        JSONText::from(Json::Value{{"b", 1}, {"c", {{"z", 1}, {"y", 2}}}, {"a", "/tmp/x"}}),
        "{\n  \"a\" : \"\\/tmp\\/x\",\n  \"b\" : 1,\n  \"c\" : {\n    \"y\" : 2,\n    \"z\" : 1\n  }\n}");
}

TEST(JSONTextFrom, RepairsInvalidUTF8InKeysAndValues) {
    EXPECT_EQ(JSONText::from(Json::Value{{"k\xFF", {"caf\xC3", "ok"}}}),
              "{\n  \"k\xEF\xBF\xBD\" : [\n    \"caf\xEF\xBF\xBD\",\n    \"ok\"\n  ]\n}");
    // objectFromText replaces the bad byte with the replacement character, while object given the
    // same text yields nothing.
    EXPECT_EQ(JSONText::objectFromText("{\"a\":\"x\xFFy\"}"), (Json::Value{{"a", "x\xEF\xBF\xBDy"}}));
    EXPECT_FALSE(JSONText::object("{\"a\":\"x\xFFy\"}"));
}

TEST(JSONTextQuotedLiteral, EscapesInTheDocumentedOrder) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // A carriage return and a newline both become the two-character escape \n, a tab becomes a
    // space, and multibyte text passes through unescaped.
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"x\ry", R"("x\ny")"},
        {"x\ny", R"("x\ny")"},
        {"x\ty", R"("x y")"},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JSONText::quotedLiteral(c.text), c.quoted);
    }
}

TEST(JSONTextObject, ParsesOnlyContainers) {
    EXPECT_TRUE(JSONText::object(R"({"a":1})"));
    EXPECT_TRUE(JSONText::object("[1]"));
    EXPECT_FALSE(JSONText::object("null"));
    EXPECT_FALSE(JSONText::object("words"));
}
