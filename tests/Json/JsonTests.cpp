#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

TEST(JsonPretty, SortsKeysIndentsByTwoAndSpacesTheColon) {
    const Json::Value value = Json::Value::parse(R"({"b":[1,{"d":true,"c":null}],"a":"x","e":{},"f":[]})");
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
    Json::Value value = {{"a", {1, std::nan("")}}};
    EXPECT_FALSE(Json::pretty(value));
    EXPECT_FALSE(Json::compact(Json::Value{{"x", std::numeric_limits<double>::infinity()}}));
    std::string out = "head";
    EXPECT_FALSE(Json::appendCompact(out, value));
    EXPECT_EQ(out, "head");
    EXPECT_TRUE(Json::appendCompact(out, Json::Value{{"a", {1, "/"}}}));
    EXPECT_EQ(out, R"(head{"a":[1,"\/"]})");
}

TEST(JsonParse, AcceptsOnlyContainersWithinTheDepthLimit) {
    EXPECT_TRUE(Json::parseContainer(" {\"a\":1}\n"));
    EXPECT_TRUE(Json::parseContainer("[]"));
    EXPECT_FALSE(Json::parseContainer("1"));
    EXPECT_FALSE(Json::parseContainer("\"text\""));
    EXPECT_FALSE(Json::parseContainer("{\"a\":"));
    EXPECT_FALSE(Json::parseContainer("{\"a\":1e999}"));
    EXPECT_FALSE(Json::parseContainer("[\"\xFF\"]"));
    EXPECT_FALSE(Json::parseContainer(""));

    const std::string atLimit = std::string(Json::maxDepth, '[') + std::string(Json::maxDepth, ']');
    EXPECT_TRUE(Json::parseContainer(atLimit));
    const std::string tooDeep = std::string(Json::maxDepth + 1, '[') + std::string(Json::maxDepth + 1, ']');
    EXPECT_FALSE(Json::parseContainer(tooDeep));
    // Brackets inside strings do not count.
    EXPECT_TRUE(Json::parseContainer("[\"" + std::string(2000, '[') + "\"]"));
    // A million open brackets is refused quickly and without recursion.
    EXPECT_FALSE(Json::parseContainer(std::string(1'000'000, '[')));
}
