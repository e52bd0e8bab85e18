/*
 * Checks ToolError, which builds an error reply from a code, a flag family and added members. text
 * gives pretty JSON with sorted keys, while compactText keeps the order in which members were
 * given.
 */
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(ToolError, WritesTheCodeTheFlagOfItsFamilyAndWhatItNames) {
    struct Case {
        ToolError::Flag flag;
        std::string text;
    };
    // The flag decides which member reports failure: ok or success set to false, or no such member
    // at all with Flag::none.
    const Case cases[] = {
        {ToolError::Flag::ok,
         "{\n  \"error\" : \"relative_path\",\n  \"howToFix\" : \"Pass an absolute path.\",\n"
         "  \"ok\" : false,\n  \"target\" : \"a\\/b\"\n}"},
        {ToolError::Flag::success,
         "{\n  \"error\" : \"relative_path\",\n  \"howToFix\" : \"Pass an absolute path.\",\n"
         "  \"success\" : false,\n  \"target\" : \"a\\/b\"\n}"},
        {ToolError::Flag::none,
         "{\n  \"error\" : \"relative_path\",\n  \"howToFix\" : \"Pass an absolute path.\",\n"
         "  \"target\" : \"a\\/b\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolError("relative_path", c.flag)
                      .with("target", "a/b")
                      .howToFix("Pass an absolute path.")
                      .text(),
                  c.text);
    }
    // Without a flag argument, the error uses the ok family.
    EXPECT_EQ(ToolError("missing_target").object(),
              (Json::Value{{"error", "missing_target"}, {"ok", false}}));
    // A later member of the same name replaces the earlier one.
    EXPECT_EQ(ToolError("x").with("step", 1).with("step", 2).object()["step"], 2);
}

TEST(ToolError, WritesItsCompactTextInTheOrderTheMembersWereGiven) {
    struct Case {
        ToolError error;
        std::string text;
    };
    // Compact text puts the flag first, then error, then the members in the order they were added,
    // with slashes escaped as \/. Replacing a member keeps its first place but takes the new
    // value.
    const Case cases[] = {
        {ToolError("missing_ref", ToolError::Flag::none), R"({"error":"missing_ref"})"},
        {ToolError("denied", ToolError::Flag::success).howToFix("Grant it.").with("deepLink", "a:b/c"),
         R"({"success":false,"error":"denied","howToFix":"Grant it.","deepLink":"a:b\/c"})"},
        {ToolError("invalid_pid"), R"({"ok":false,"error":"invalid_pid"})"},
        // A replaced member keeps its first place.
        {ToolError("x", ToolError::Flag::none).with("b", 1).with("a", true).with("b", "two"),
         R"({"error":"x","b":"two","a":true})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.compactText(), c.text);
    }
}

} // namespace
} // namespace kestrio
