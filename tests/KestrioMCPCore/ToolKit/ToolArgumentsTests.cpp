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
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(1e19)));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(std::numeric_limits<std::uint64_t>::max())));
}
