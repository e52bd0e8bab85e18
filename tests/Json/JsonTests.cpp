/*
 * Tests for the Json writers and the container parser. Writers are checked for sorted keys and
 * layout, string escaping, number text, and all-or-nothing failure on non-finite numbers. The
 * parser is checked for top-level rules, depth and value-count limits, exact grammar, and how much
 * room a parsed string takes. Inputs are either parsed text or Json::Value built directly, and
 * each test compares the writer's text or the optional parse result.
 */
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace kestrio;

TEST(JsonPretty, SortsKeysIndentsByTwoAndSpacesTheColon) {
    const Json::Value value = Json::Value::parse(R"({"b":[1,{"d":true,"c":null}],"a":"x","e":{},"f":[]})");
    // Keys come out sorted whatever the input order, so "a" comes before "b" and "c" before "d".
    // Each level indents two more spaces, a key is followed by " : ", and an empty container stays
    // on one line as {} or [].
    EXPECT_EQ(*Json::pretty(value), "{\n"
                                    "  \"a\" : \"x\",\n"
                                    "  \"b\" : [\n"
                                    "    1,\n"
                                    "    {\n"
                                    "      \"c\" : null,\n"
                                    "      \"d\" : true\n"
                                    "    }\n"
                                    "  ],\n"
                                    "  \"e\" : {},\n"
                                    "  \"f\" : []\n"
                                    "}");
    // Compact output keeps the same sorted order as pretty output but adds no whitespace at all.
    EXPECT_EQ(*Json::compact(value), R"({"a":"x","b":[1,{"c":null,"d":true}],"e":{},"f":[]})");
}

TEST(JsonStrings, EscapesSlashAndControlsAndRepairsInvalidUTF8) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"/tmp/x", R"("\/tmp\/x")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"caf\xC3\xA9 \xE2\x80\xA8", "\"caf\xC3\xA9 \xE2\x80\xA8\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        std::string out;
        Json::appendString(out, c.text);
        EXPECT_EQ(out, c.literal);
    }
}

TEST(JsonNumbers, WholeFloatsPrintAsIntegersOthersShortestRoundTrip) {
    struct Case {
        Json::Value number;
        std::string text;
    };
    // Whole doubles print with no fraction, including 2^53 and -0.0, which loses its sign. The
    // largest uint64 prints exactly. Other doubles take the shortest text that reads back the same
    // value, so 0.1 stays 0.1 and 1e300 keeps its exponent form.
    const Case cases[] = {
        {Json::Value(101.0), "101"},
        {Json::Value(-3), "-3"},
        {Json::Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Json::Value(0.1), "0.1"},
        {Json::Value(2.5), "2.5"},
        {Json::Value(9007199254740992.0), "9007199254740992"},
        {Json::Value(1e300), "1e+300"},
        {Json::Value(-0.0), "0"},
    };
    for (const Case& c : cases) {
        std::string out;
        Json::appendNumber(out, c.number);
        EXPECT_EQ(out, c.text);
    }
}

TEST(JsonWriters, NonFiniteNumbersMakeTheWholeTextFail) {
    // The NaN sits two levels deep, yet the whole text still fails.
    Json::Value value = {{"a", {1, std::nan("")}}};
    EXPECT_FALSE(Json::pretty(value));
    EXPECT_FALSE(Json::compact(Json::Value{{"x", std::numeric_limits<double>::infinity()}}));
    std::string out = "head";
    // A failing append leaves the target string exactly as it was, with no partial text after
    // "head".
    EXPECT_FALSE(Json::appendCompact(out, value));
    EXPECT_EQ(out, "head");
    EXPECT_TRUE(Json::appendCompact(out, Json::Value{{"a", {1, "/"}}}));
    EXPECT_EQ(out, R"(head{"a":[1,"\/"]})");
}

TEST(JsonParse, AcceptsOnlyContainersWithinTheDepthLimit) {
    // Whitespace around a top-level object or array is allowed. A scalar at the top, cut-off text,
    // a number that overflows (1e999), invalid UTF-8 in a string and empty input are each refused.
    EXPECT_TRUE(Json::parseContainer(" {\"a\":1}\n"));
    EXPECT_TRUE(Json::parseContainer("[]"));
    EXPECT_FALSE(Json::parseContainer("1"));
    EXPECT_FALSE(Json::parseContainer("\"text\""));
    EXPECT_FALSE(Json::parseContainer("{\"a\":"));
    EXPECT_FALSE(Json::parseContainer("{\"a\":1e999}"));
    EXPECT_FALSE(Json::parseContainer("[\"\xFF\"]"));
    EXPECT_FALSE(Json::parseContainer(""));

    // Exactly maxDepth nested arrays are accepted, so the outermost array counts as depth 1; one
    // more level is refused.
    const std::string atLimit = std::string(Json::maxDepth, '[') + std::string(Json::maxDepth, ']');
    EXPECT_TRUE(Json::parseContainer(atLimit));
    const std::string tooDeep = std::string(Json::maxDepth + 1, '[') + std::string(Json::maxDepth + 1, ']');
    EXPECT_FALSE(Json::parseContainer(tooDeep));
    // Brackets inside strings do not count.
    EXPECT_TRUE(Json::parseContainer("[\"" + std::string(2000, '[') + "\"]"));
    // A million open brackets is refused quickly and without recursion.
    EXPECT_FALSE(Json::parseContainer(std::string(1'000'000, '[')));
}

// Every value counts, containers and the outermost included, object keys not; a text of a million
// tiny values is refused as soon as the one too many begins.
TEST(JsonParse, RefusesMoreValuesThanAllowed) {
    struct Case {
        const char* text;
        std::size_t values;
    };
    // Counts, traced: "[1,\"two\",null,true]" is the array plus four items, giving 5. The object
    // with "a" and "b" is the outer object, {}, and two arrays, giving 4, since keys are not
    // counted.
    const std::vector<Case> cases = {
        {"[]", 1},
        {"[1,\"two\",null,true]", 5},
        {R"({"a":{},"b":[[]]})", 4},
        {R"([{"key":"value"},{}])", 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // The second argument is the limit: the exact count passes and one fewer fails.
        EXPECT_TRUE(Json::parseContainer(test.text, test.values));
        EXPECT_FALSE(Json::parseContainer(test.text, test.values - 1));
    }
    // Builds one array of 1,000,000 empty objects, which is 1,000,001 values in all.
    std::string tiny = "[{}";
    for (int index = 1; index < 1'000'000; ++index) {
        tiny += ",{}";
    }
    tiny += "]";
    // The default call accepts this text, while maxReceivedValues refuses it, so that constant is
    // below 1,000,001.
    EXPECT_TRUE(Json::parseContainer(tiny));
    EXPECT_FALSE(Json::parseContainer(tiny, Json::maxReceivedValues));
}

// What each text parses to, written back by the value type's own writer (which shows integers and
// floats apart), or nothing when it is refused.
TEST(JsonParse, ReadsTheGrammarExactly) {
    struct Case {
        std::string text;
        std::optional<std::string> parsed;
    };
    // Overflow to infinity is refused (1e309, and 0.000001e400, which is 1e394), while underflow
    // becomes a signed zero. A BOM must be complete, and with a duplicate key the later value
    // wins. dump shows floats with ".0" and writes "/" unescaped.
    const Case cases[] = {
        // Numbers: integers that fit 64 bits stay integers, anything else is a double.
        {"[0,-0,7,-7]", "[0,0,7,-7]"},
        {"[18446744073709551615,-9223372036854775808]", "[18446744073709551615,-9223372036854775808]"},
        {"[18446744073709551616,-9223372036854775809]", "[1.8446744073709552e+19,-9.223372036854776e+18]"},
        {"[1.5,-0.25,1E2,1e+2,2e-1]", "[1.5,-0.25,100.0,100.0,0.2]"},
        {"[1e-400,-1e-400,0.0000001e-320,4e-320]", "[0.0,-0.0,0.0,4e-320]"},
        {"[1e309]", std::nullopt},
        {"[1000000000000000000000e-5000000000000000000000]", "[0.0]"},
        {"[0.000001e400]", std::nullopt},
        {"[01]", std::nullopt},
        {"[1.]", std::nullopt},
        {"[.5]", std::nullopt},
        {"[1e]", std::nullopt},
        {"[-]", std::nullopt},
        {"[+1]", std::nullopt},
        // Strings: escapes, surrogate pairs, and well-formed UTF-8 only.
        {R"(["a\"\\\/\b\f\n\r\t"])", R"(["a\"\\/\b\f\n\r\t"])"},
        {R"(["\u00e9\u20AC\ud83d\ude00\u0000"])", "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\\u0000\"]"},
        {R"(["\ud83d"])", std::nullopt},
        {R"(["\ud83d\u0041"])", std::nullopt},
        {R"(["\ude00"])", std::nullopt},
        {R"(["\u12G4"])", std::nullopt},
        {R"(["\x"])", std::nullopt},
        {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"]",
         "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"]"},
        {"[\"\xC0\x80\"]", std::nullopt},         // overlong
        {"[\"\xE0\x80\x80\"]", std::nullopt},     // overlong
        {"[\"\xED\xA0\x80\"]", std::nullopt},     // a surrogate
        {"[\"\xF4\x90\x80\x80\"]", std::nullopt}, // beyond U+10FFFF
        {"[\"\xE2\x82\"]", std::nullopt},         // cut short
        {"[\"\x01\"]", std::nullopt},
        {"[\"open]", std::nullopt},
        // Structure and the text around it.
        {"\xEF\xBB\xBF {\"b\" : [true, false, null], \"a\" : {}}\r\n\t", R"({"a":{},"b":[true,false,null]})"},
        {"\xEF\xBB{}", std::nullopt},
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {"[1,]", std::nullopt},
        {"{\"a\"}", std::nullopt},
        {"{1:2}", std::nullopt},
        {"[tru]", std::nullopt},
        {"[] []", std::nullopt},
        {std::string("{}\0{}", 5), std::nullopt},
        {"[]/", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Json::Value> value = Json::parseContainer(c.text);
        // Both sides are optional strings, so an expected refusal (nullopt) matches only a failed
        // parse.
        EXPECT_EQ(value ? std::optional(value->dump()) : std::nullopt, c.parsed) << c.text;
    }
}

// A string holds room for what it decodes to, however long its escaped text.
TEST(JsonParse, AStringTakesTheRoomOfWhatItDecodesTo) {
    // Each repetition is 32 escaped characters but decodes to 1+2+3+4+1 = 11 bytes. Over 10,000
    // repetitions that is 110,000 bytes, and the capacity check shows no room is kept for the
    // longer escaped text.
    std::string escaped;
    for (int index = 0; index < 10'000; ++index) {
        escaped += R"(\u0041\u00e9\u20ac\ud83d\ude00\n)";
    }
    const std::optional<Json::Value> value = Json::parseContainer("[\"" + escaped + "\"]");
    ASSERT_TRUE(value);
    const std::string& text = (*value)[0].get_ref<const std::string&>();
    EXPECT_EQ(text.size(), 10'000u * 11);
    EXPECT_EQ(text.capacity(), text.size());
}
