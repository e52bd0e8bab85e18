/*
 * Pins the exact error text each element tool returns for bad arguments by calling the tools
 * through AXToolFixture with a table of argument objects, then checks the ElementArguments readers
 * integer, boolean and texts directly. The first test launches a simulated app and takes a
 * reference to its window, so that cases needing a valid ref fail only on the argument under test.
 * After the whole table, it checks the window frame to show that no refused call acted.
 */
#include "AXKit/ToolKit/ElementArguments.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

// Every argument error of the element tools is a fixed one-line text holding only "error"; a value of
// the wrong kind reads exactly as a missing one.
TEST(ElementArguments, EveryArgumentErrorIsItsFixedText) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    // A live window reference lets set_value without a value, and window without an action, fail
    // on that gap alone rather than on the reference.
    const std::string window = fixture.ref(app.window.id());
    struct Case {
        const char* tool;
        Json::Value arguments;
        const char* expected;
    };
    // The pid cases mark the accepted range. 0 and -4 are refused, and so is anything past
    // 2147483647, the largest 32-bit signed value, whether given as the integer 3000000000 or the
    // double 2147483648.0. 12.5, a string, a bool and null are not integers at all, so they read
    // as missing. menu_pick likewise reports a missing path before it looks at pid 0.
    const Case cases[] = {
        {"find_elements", Json::Value::object(), R"({"error":"missing_pid"})"},
        {"find_elements", {{"pid", 12.5}}, R"({"error":"missing_pid"})"},
        {"find_elements", {{"pid", "123"}}, R"({"error":"missing_pid"})"},
        {"find_elements", {{"pid", true}}, R"({"error":"missing_pid"})"},
        {"find_elements", {{"pid", nullptr}}, R"({"error":"missing_pid"})"},
        {"find_elements", {{"pid", 0}}, R"({"error":"invalid_pid"})"},
        {"find_elements", {{"pid", -4}}, R"({"error":"invalid_pid"})"},
        {"find_elements", {{"pid", 3000000000}}, R"({"error":"invalid_pid"})"},
        {"find_elements", {{"pid", 2147483648.0}}, R"({"error":"invalid_pid"})"},
        // Beyond every integer type: saturated, never an undefined conversion.
        {"find_elements", {{"pid", 1e300}}, R"({"error":"invalid_pid"})"},
        {"find_elements", {{"pid", -1e300}}, R"({"error":"invalid_pid"})"},
        {"find_elements", {{"pid", 18446744073709551615ULL}}, R"({"error":"invalid_pid"})"},
        {"get_changes", {{"depth", 4}}, R"({"error":"missing_pid"})"},
        {"get_changes", {{"pid", 0}}, R"({"error":"invalid_pid"})"},
        {"element_detail", Json::Value::object(), R"({"error":"missing_ref"})"},
        {"element_detail", {{"ref", 1}}, R"({"error":"missing_ref"})"},
        {"set_value", {{"ref", window}}, R"({"error":"missing_ref_or_value"})"},
        {"set_value", {{"ref", window}, {"value", 5}}, R"({"error":"missing_ref_or_value"})"},
        {"set_value", {{"value", "x"}}, R"({"error":"missing_ref_or_value"})"},
        {"focus_keyboard", {{"observe", "settle"}}, R"({"error":"missing_ref"})"},
        {"reveal", {{"ref", {"e1"}}}, R"({"error":"missing_ref"})"},
        {"element_at", {{"x", 10}}, R"({"error":"missing_coordinates"})"},
        {"element_at", {{"x", true}, {"y", 10}}, R"({"error":"missing_coordinates"})"},
        {"element_at", {{"x", "10"}, {"y", 10}}, R"({"error":"missing_coordinates"})"},
        {"wait_for", {{"pid", app.pid}}, R"({"error":"missing_pid_or_mode"})"},
        // Presence comes before the range.
        {"wait_for", {{"pid", 0}}, R"({"error":"missing_pid_or_mode"})"},
        {"wait_for", {{"pid", 0}, {"mode", "idle"}}, R"({"error":"invalid_pid"})"},
        {"wait_for", {{"pid", app.pid}, {"mode", "Idle"}}, R"({"error":"unknown_mode"})"},
        {"wait_for",
         {{"pid", app.pid}, {"mode", "appears"}},
         R"({"error":"appears_disappears_require_role_or_title"})"},
        {"wait_for",
         {{"pid", app.pid}, {"mode", "disappears"}, {"role", 4}},
         R"({"error":"appears_disappears_require_role_or_title"})"},
        {"window", {{"ref", window}}, R"({"error":"missing_ref_or_action"})"},
        {"window", {{"action", "raise"}}, R"({"error":"missing_ref_or_action"})"},
        {"window", {{"ref", window}, {"action", "move"}, {"x", 1}}, R"({"error":"missing_x_or_y"})"},
        {"window",
         {{"ref", window}, {"action", "move"}, {"x", 1}, {"y", "2"}},
         R"({"error":"missing_x_or_y"})"},
        {"window",
         {{"ref", window}, {"action", "resize"}, {"x", 1}, {"y", 2}, {"h", 3}},
         R"({"error":"missing_w_or_h"})"},
        {"window", {{"ref", window}, {"action", "Move"}}, R"({"error":"unknown_action"})"},
        {"menu_pick", {{"pid", app.pid}}, R"({"error":"missing_pid_or_path"})"},
        {"menu_pick",
         {{"pid", app.pid}, {"path", Json::Value::array()}},
         R"({"error":"missing_pid_or_path"})"},
        {"menu_pick", {{"pid", app.pid}, {"path", "File"}}, R"({"error":"missing_pid_or_path"})"},
        {"menu_pick", {{"pid", app.pid}, {"path", {"File", 2}}}, R"({"error":"missing_pid_or_path"})"},
        {"menu_pick", {{"pid", 0}, {"path", Json::Value::array()}}, R"({"error":"missing_pid_or_path"})"},
        {"menu_pick", {{"pid", 0}, {"path", {"File"}}}, R"({"error":"invalid_pid"})"},
    };
    // text returns the tool's raw reply, so each row checks the compact one-line form as well as
    // the code. The streamed tool name and arguments identify a failing row.
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.text(c.tool, c.arguments), c.expected) << c.tool << " " << c.arguments.dump();
    }
    // None of the refused calls moved the window.
    EXPECT_EQ(fixture.desktop().windows().front().frame.origin, (Platform::Point{100, 100}));
}

// ElementArguments::integer accepts a number only when it is whole: 5.0 gives 5, but 2.5 gives
// nothing, and so do a bool, a string, null or an array. Values beyond int64 clamp rather than
// fail: 1e300 and the unsigned maximum become INT64_MAX, and -1e300 becomes INT64_MIN.
TEST(ElementArguments, IntegersAreWholeNumbersOfAnySizeAndNothingElse) {
    struct Case {
        Json::Value value;
        std::optional<std::int64_t> expected;
    };
    // 9.2233720368547758e18 is 2^63 as a double, one past INT64_MAX, so it cannot be converted as
    // it stands and must clamp as well.
    const Case cases[] = {
        {5, 5},
        {5.0, 5},
        {-7, -7},
        {2.5, std::nullopt},
        {true, std::nullopt},
        {"5", std::nullopt},
        {nullptr, std::nullopt},
        {Json::Value::array(), std::nullopt},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {18446744073709551615ULL, INT64_MAX},
        {9.2233720368547758e18, INT64_MAX},
    };
    for (const Case& c : cases) {
        // Each value is wrapped as the member n of an argument object and read back by that key.
        EXPECT_EQ(ElementArguments::integer({{"n", c.value}}, "n"), c.expected) << c.value.dump();
    }
    // A missing key gives nullopt, the same as a wrongly typed value, which is why the tools
    // report both as missing.
    EXPECT_EQ(ElementArguments::integer(Json::Value::object(), "n"), std::nullopt);
    // boolean does not treat the number 1 as true; only a JSON bool is read, and false comes back
    // as a value, not as absence.
    EXPECT_EQ(ElementArguments::boolean({{"b", 1}}, "b"), std::nullopt);
    EXPECT_EQ(ElementArguments::boolean({{"b", false}}, "b"), false);
    EXPECT_EQ(ElementArguments::texts({{"t", {"a", "b"}}}, "t"), (std::vector<std::string>{"a", "b"}));
    // An empty array reads as an empty list, not nullopt; refusing an empty menu path is left to
    // the tool, as the menu_pick rows above show.
    EXPECT_EQ(ElementArguments::texts({{"t", Json::Value::array()}}, "t"), std::vector<std::string>());
}

} // namespace
} // namespace kestrio
