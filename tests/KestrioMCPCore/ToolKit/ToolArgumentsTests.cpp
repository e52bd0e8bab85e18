/*
 * Checks the ToolArguments readers, which each pull one named member from an argument object.
 * doubleValue also reads booleans as 1 and 0. strictNumber, strictBool, exactInteger and
 * saturatedInteger accept only their own type, and they differ in how they treat fractions and
 * out-of-range numbers.
 */
#include "KestrioMCPCore/ToolKit/ToolArguments.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrio;

TEST(ToolArgumentsReaders, TellBooleansNumbersAndTextsApart) {
    const Json::Value args = Json::Value::parse(
        R"({"t":true,"f":false,"two":2,"half":0.5,"text":"2","null":null,"zero":0,"one":1,"list":[]})");
    EXPECT_EQ(ToolArguments::doubleValue(args, "t"), 1.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "f"), 0.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "two"), 2.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "half"), 0.5);
    EXPECT_FALSE(ToolArguments::doubleValue(args, "text"));
    EXPECT_FALSE(ToolArguments::doubleValue(args, "missing"));

    EXPECT_FALSE(ToolArguments::strictNumber(args, "t"));
    EXPECT_EQ(ToolArguments::strictNumber(args, "zero"), Json::Value(0));
    EXPECT_FALSE(ToolArguments::strictNumber(args, "text"));

    using ToolArguments::BoolArgument;
    // strictBool tells three results apart: a real boolean, a missing member, and a member of any
    // other type, including null and the numbers 0 and 1.
    EXPECT_EQ(ToolArguments::strictBool(args, "t"), BoolArgument::of(true));
    EXPECT_EQ(ToolArguments::strictBool(args, "f"), BoolArgument::of(false));
    EXPECT_EQ(ToolArguments::strictBool(args, "missing"), BoolArgument::absent());
    EXPECT_EQ(ToolArguments::strictBool(Json::Value::object(), "t"), BoolArgument::absent());
    for (const char* name : {"null", "one", "zero", "text", "list"}) {
        EXPECT_EQ(ToolArguments::strictBool(args, name), BoolArgument::invalid()) << name;
    }
}

TEST(ToolArgumentsExactInteger, AcceptsIntegralFloatsOnly) {
    EXPECT_EQ(ToolArguments::exactInteger(Json::Value(5)), 5);
    EXPECT_EQ(ToolArguments::exactInteger(Json::Value(250.0)), 250);
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(2.5)));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value("5")));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(true)));
    // 1e19 and the largest uint64 lie beyond the int64 range, so exactInteger refuses them rather
    // than clamping.
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(1e19)));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(std::numeric_limits<std::uint64_t>::max())));
}

TEST(ToolArgumentsSaturatedInteger, ReadsWholeNumbersOfAnySizeAndNothingElse) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        Json::Value value;
        std::optional<std::int64_t> expected;
    };
    // saturatedInteger clamps whole numbers past the int64 range to its ends, so 1e300 gives
    // INT64_MAX. It still refuses fractions, booleans, strings and non-finite values.
    const Case cases[] = {
        {5, 5},
        {-5.0, -5},
        {2.5, std::nullopt},
        {false, std::nullopt},
        {"5", std::nullopt},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {std::numeric_limits<std::uint64_t>::max(), INT64_MAX},
        // Only a value built in code holds these; no argument parsed from JSON does.
        {infinity, std::nullopt},
        {-infinity, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolArguments::saturatedInteger({{"n", c.value}}, "n"), c.expected) << c.value.dump();
    }
    // A missing member, or arguments that are an array rather than an object, give nothing.
    EXPECT_EQ(ToolArguments::saturatedInteger(Json::Value::object(), "n"), std::nullopt);
    EXPECT_EQ(ToolArguments::saturatedInteger(Json::Value::array(), "n"), std::nullopt);
}
