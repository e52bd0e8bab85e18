#include "InputKit/Tools/InputTools.h"
#include "Support/InputRig.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrio {
namespace {

using Platform::InputEvent;
using Platform::MouseButton;
namespace Type = Platform::EventType;

constexpr const char* accessDenied =
    "{\"error\":\"post_event_access_denied\",\"howToFix\":\"Grant Accessibility to the host in System "
    "Settings "
    "\u2023 Privacy & Security \u2023 Accessibility (synthetic input rides this grant).\",\"deepLink\":"
    "\"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility\"}";
constexpr const char* missingCoordinates = R"({"error":"missing_coordinates"})";
constexpr const char* eventCreationFailed =
    R"({"ok":false,"error":"event_creation_failed","howToFix":"CGEvent creation returned nil; the event was )"
    R"(not posted. Retry; if it persists, the host may be resource-starved."})";
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

Json::Value parsed(const std::string& text) {
    auto value = Json::parseContainer(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json::Value());
}

// The five tools over the recording poster, with a permission and a settle hook the test sets.
class InputToolsTest : public ::testing::Test {
protected:
    ToolList tools(bool withSettle = true) {
        return InputTools::all(
            std::shared_ptr<SyntheticInput>(std::shared_ptr<void>(), &rig.input),
            [this] { return permitted; },
            withSettle ? InputTool::SettleHook([this](std::int32_t pid, const std::function<void()>& action) {
                settledPids.push_back(pid);
                if (runsAction) {
                    action();
                }
                return report;
            })
                       : InputTool::SettleHook());
    }
    std::string call(const std::string& name, const Json::Value& arguments, bool withSettle = true) {
        for (const ToolPtr& tool : tools(withSettle)) {
            if (tool->name() == name) {
                return tool->call(arguments);
            }
        }
        ADD_FAILURE() << name;
        return "";
    }
    std::vector<InputEvent> posted() const { return rig.poster.postedEvents(); }

    TestSupport::InputRig rig;
    bool permitted = true;
    bool runsAction = true;
    InputTool::SettleReport report{
        true, 420, {{"button \"OK\""}, {"e3"}, {{"e5", "value:\"0\"", "value:\"7\""}}}, false};
    std::vector<std::int32_t> settledPids;
};

TEST_F(InputToolsTest, FiveToolsInOrderWithTheirDescriptors) {
    std::vector<std::string> names;
    for (const ToolPtr& tool : tools()) {
        names.push_back(tool->name());
        const Json::Value schema = tool->descriptor()["inputSchema"];
        EXPECT_EQ(
            schema["properties"]["observe"],
            Json::Value({{"type", "string"},
                         {"enum", {"none", "settle"}},
                         {"description", "settle = after posting, wait for `pid`'s UI to quiesce and return "
                                         "the diff (\u00a76). Synthetic input lands a beat after posting, so "
                                         "prefer this over an immediate re-read."}}))
            << names.back();
        EXPECT_EQ(
            schema["properties"]["pid"],
            Json::Value({{"type", "integer"},
                         {"description", "App to observe when observe=settle (its UI tree is diffed)."}}));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"click_point", "scroll", "key", "hover", "drag"}));

    const ToolList all = tools();
    const Json::Value click = all[0]->descriptor();
    EXPECT_EQ(click["description"],
              "Synthetic mouse click at raw screen coordinates (global top-left). AVOID "
              "unless you have an explicit coordinate to hit \u2014 to click a UI element, "
              "use `click(ref)`, which targets the element and brings its app frontmost. "
              "Rides the Accessibility grant.");
    EXPECT_EQ(click["inputSchema"]["properties"]["button"],
              Json::Value({{"type", "string"}, {"enum", {"left", "right"}}}));
    EXPECT_EQ(click["inputSchema"]["properties"]["count"],
              Json::Value({{"type", "integer"}, {"description", "1=single, 2=double, 3=triple."}}));
    EXPECT_EQ(click["inputSchema"]["required"], Json::Value({"x", "y"}));
    EXPECT_EQ(
        all[1]->descriptor()["description"],
        "Synthetic scroll wheel by pixel deltas (dy negative scrolls down). Rides the Accessibility grant.");
    EXPECT_EQ(all[1]->descriptor()["inputSchema"]["required"], Json::Value({"dy"}));
    EXPECT_EQ(
        all[2]->descriptor()["description"],
        "Synthetic key combo, e.g. \"cmd+s\", \"cmd+shift+z\", \"return\". Rides the Accessibility grant.");
    EXPECT_EQ(all[3]->descriptor()["description"],
              "Move the cursor to a screen point (triggers hover/tooltips) "
              "without clicking. Rides the Accessibility grant.");
    EXPECT_EQ(
        all[4]->descriptor()["description"],
        "Drag from one screen point to another (a swipe in the simulator). Rides the Accessibility grant.");
    EXPECT_EQ(all[4]->descriptor()["inputSchema"]["required"], Json::Value({"fromX", "fromY", "toX", "toY"}));
}

// The answers to arguments each tool refuses, and the permission before them all.
TEST_F(InputToolsTest, RefusalsComeInTheirOrderWithTheirFixedTexts) {
    const struct {
        const char* tool;
        Json::Value arguments;
        bool permitted;
        std::string answer;
    } cases[] = {
        {.tool = "click_point", .arguments = {{"x", "1"}}, .permitted = false, .answer = accessDenied},
        {.tool = "key", .arguments = Json::Value::object(), .permitted = false, .answer = accessDenied},
        {.tool = "drag", .arguments = {{"observe", "settle"}}, .permitted = false, .answer = accessDenied},
        {.tool = "click_point", .arguments = {{"y", 5}}, .permitted = true, .answer = missingCoordinates},
        {.tool = "click_point",
         .arguments = {{"x", "100"}, {"y", 5}},
         .permitted = true,
         .answer = missingCoordinates},
        {.tool = "click_point",
         .arguments = {{"x", true}, {"y", 5}},
         .permitted = true,
         .answer = missingCoordinates},
        {.tool = "hover",
         .arguments = {{"x", 5}, {"y", nullptr}},
         .permitted = true,
         .answer = missingCoordinates},
        {.tool = "drag",
         .arguments = {{"fromX", 1}, {"fromY", 2}, {"toX", 3}},
         .permitted = true,
         .answer = missingCoordinates},
        {.tool = "scroll",
         .arguments = {{"dx", 5}},
         .permitted = true,
         .answer = R"({"error":"missing_dy"})"},
        {.tool = "scroll",
         .arguments = {{"dy", "-120"}},
         .permitted = true,
         .answer = R"({"error":"missing_dy"})"},
        {.tool = "key",
         .arguments = {{"keys", 5}},
         .permitted = true,
         .answer = R"({"error":"missing_keys"})"},
        {.tool = "key",
         .arguments = {{"keys", "cmd+q+x"}},
         .permitted = true,
         .answer = "{\n  \"error\" : \"unknown_key_combo\",\n  \"keys\" : \"cmd+q+x\",\n  \"ok\" : false\n}"},
        // The tool's own arguments before "observe".
        {.tool = "scroll",
         .arguments = {{"observe", "settle"}},
         .permitted = true,
         .answer = R"({"error":"missing_dy"})"},
        {.tool = "hover",
         .arguments = {{"x", 1}, {"y", 2}, {"observe", "settle"}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"observe_settle_requires_pid"})"},
        {.tool = "hover",
         .arguments = {{"x", 1}, {"y", 2}, {"observe", "settle"}, {"pid", "401"}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"observe_settle_requires_pid"})"},
        {.tool = "hover",
         .arguments = {{"x", 1}, {"y", 2}, {"observe", "settle"}, {"pid", 401.5}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"observe_settle_requires_pid"})"},
        {.tool = "key",
         .arguments = {{"keys", "a"}, {"observe", "settle"}, {"pid", 0}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"invalid_pid"})"},
        {.tool = "key",
         .arguments = {{"keys", "a"}, {"observe", "settle"}, {"pid", 2147483648LL}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"invalid_pid"})"},
        {.tool = "key",
         .arguments = {{"keys", "a"}, {"observe", "settle"}, {"pid", 1e300}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"invalid_pid"})"},
        {.tool = "key",
         .arguments = {{"keys", "a"}, {"observe", "settle"}, {"pid", -1e300}},
         .permitted = true,
         .answer = R"({"ok":false,"error":"invalid_pid"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool + (" " + c.arguments.dump()));
        permitted = c.permitted;
        EXPECT_EQ(call(c.tool, c.arguments), c.answer);
        EXPECT_TRUE(posted().empty());
        EXPECT_TRUE(settledPids.empty());
    }
    // Without a hook, settling is refused before the pid is read.
    EXPECT_EQ(
        call("click_point", {{"x", 1}, {"y", 2}, {"observe", "settle"}}, /*withSettle=*/false),
        "{\"ok\":false,\"error\":\"settle_unavailable\",\"howToFix\":\"This host was built without a settle "
        "engine. Retry with observe:\\\"none\\\" (or omit observe).\"}");
    EXPECT_TRUE(posted().empty());
}

// What each accepted call posts and echoes; coordinates, deltas and counts saturate rather than wrap.
TEST_F(InputToolsTest, GesturesPostWhatTheArgumentsSay) {
    struct Case {
        const char* name = "";
        const char* tool = "";
        Json::Value arguments = {};
        Json::Value answer = {};
        std::vector<int> types = {};             // of the posted events
        std::optional<Platform::Point> at = {};  // of the first one
        MouseButton button = MouseButton::left;  // of the first one
        std::optional<std::int32_t> wheel1 = {}; // of the scroll event
        std::int32_t wheel2 = 0;
    };
    const Json::Value point = {{"x", 1}, {"y", 2}};
    const Json::Value pointAnswer = {{"ok", true}, {"x", 1}, {"y", 2}};
    const auto with = [&](const char* key, Json::Value value) {
        Json::Value arguments = point;
        arguments[key] = std::move(value);
        return arguments;
    };
    const std::vector<int> one = {Type::leftMouseDown, Type::leftMouseUp};
    const std::vector<int> three = {1, 2, 1, 2, 1, 2};
    const Case cases[] = {
        {.name = "exact point, truncated echo",
         .tool = "click_point",
         .arguments = {{"x", 100.9}, {"y", -5.5}},
         .answer = {{"ok", true}, {"x", 100}, {"y", -5}},
         .types = one,
         .at = Platform::Point{100.9, -5.5}},
        {.name = "count clamped to three",
         .tool = "click_point",
         .arguments = with("count", 7),
         .answer = pointAnswer,
         .types = three},
        {.name = "a whole count far out of range saturates",
         .tool = "click_point",
         .arguments = with("count", 1e300),
         .answer = pointAnswer,
         .types = three},
        {.name = "count 0",
         .tool = "click_point",
         .arguments = with("count", 0),
         .answer = pointAnswer,
         .types = one},
        {.name = "count -1",
         .tool = "click_point",
         .arguments = with("count", -1),
         .answer = pointAnswer,
         .types = one},
        {.name = "count 2.5",
         .tool = "click_point",
         .arguments = with("count", 2.5),
         .answer = pointAnswer,
         .types = one},
        {.name = "count as a boolean",
         .tool = "click_point",
         .arguments = with("count", true),
         .answer = pointAnswer,
         .types = one},
        {.name = "button Right is the left button",
         .tool = "click_point",
         .arguments = with("button", "Right"),
         .answer = pointAnswer,
         .types = one},
        {.name = "button right",
         .tool = "click_point",
         .arguments = with("button", "right"),
         .answer = pointAnswer,
         .types = {Type::rightMouseDown, Type::rightMouseUp},
         .at = Platform::Point{1, 2},
         .button = MouseButton::right},
        {.name = "far coordinates saturate in the echo",
         .tool = "click_point",
         .arguments = {{"x", 1e300}, {"y", -1e300}},
         .answer = {{"ok", true}, {"x", int64Max}, {"y", std::numeric_limits<std::int64_t>::min()}},
         .types = one,
         .at = Platform::Point{1e300, -1e300}},
        {.name = "scroll with dy only",
         .tool = "scroll",
         .arguments = {{"dy", -120}},
         .answer = {{"ok", true}, {"dx", 0}, {"dy", -120}},
         .types = {Type::scrollWheel},
         .wheel1 = -120},
        {.name = "scroll deltas truncated",
         .tool = "scroll",
         .arguments = {{"dy", 2.7}, {"dx", -3.9}},
         .answer = {{"ok", true}, {"dx", -3}, {"dy", 2}},
         .types = {Type::scrollWheel},
         .wheel1 = 2,
         .wheel2 = -3},
        {.name = "scroll dy 1e300 scrolls by the 32-bit maximum",
         .tool = "scroll",
         .arguments = {{"dy", 1e300}, {"dx", -1e300}},
         .answer = {{"ok", true}, {"dx", std::numeric_limits<std::int64_t>::min()}, {"dy", int64Max}},
         .types = {Type::scrollWheel},
         .wheel1 = int32Max,
         .wheel2 = int32Min},
        {.name = "key chord",
         .tool = "key",
         .arguments = {{"keys", "cmd+shift+z"}},
         .answer = {{"ok", true}, {"keys", "cmd+shift+z"}},
         .types = {Type::keyDown, Type::keyUp}},
        {.name = "hover",
         .tool = "hover",
         .arguments = {{"x", 3.5}, {"y", 4}},
         .answer = {{"ok", true}, {"x", 3}, {"y", 4}},
         .types = {Type::mouseMoved},
         .at = Platform::Point{3.5, 4}},
        {.name = "observe Settle with a capital S posts at once",
         .tool = "hover",
         .arguments = with("observe", "Settle"),
         .answer = pointAnswer,
         .types = {Type::mouseMoved}},
        {.name = "observe none",
         .tool = "hover",
         .arguments = with("observe", "none"),
         .answer = pointAnswer,
         .types = {Type::mouseMoved}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.poster.clearPosted();
        EXPECT_EQ(parsed(call(c.tool, c.arguments)), c.answer);
        const std::vector<InputEvent> events = posted();
        std::vector<int> types;
        for (const InputEvent& event : events) {
            types.push_back(event.type);
        }
        EXPECT_EQ(types, c.types);
        ASSERT_FALSE(events.empty());
        if (c.at) {
            EXPECT_EQ(events[0].location, *c.at);
            EXPECT_EQ(events[0].button, c.button);
        }
        if (c.wheel1) {
            EXPECT_EQ(events[0].wheel1, *c.wheel1);
            EXPECT_EQ(events[0].wheel2, c.wheel2);
        }
    }
    EXPECT_TRUE(settledPids.empty());
}

TEST_F(InputToolsTest, ADragAnswersOnlyOkAfterTwelveStepsOnTheClock) {
    const std::string answer = call("drag", {{"fromX", 0}, {"fromY", 0}, {"toX", 120}, {"toY", 24}});
    EXPECT_EQ(answer, "{\n  \"ok\" : true\n}");
    const std::vector<InputEvent> events = posted();
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events[0].type, Type::leftMouseDown);
    EXPECT_EQ(events[1].location, (Platform::Point{10, 2}));
    EXPECT_EQ(events[12].location, (Platform::Point{120, 24}));
    EXPECT_EQ(events[13].type, Type::leftMouseUp);
    EXPECT_NEAR(rig.elapsed(), 0.12, 1e-9);
}

TEST_F(InputToolsTest, SettlingWrapsTheGestureAndReportsWhatChanged) {
    const Json::Value arguments = {{"x", 10}, {"y", 20}, {"observe", "settle"}, {"pid", 401}};
    const std::string answer = call("click_point", arguments);
    EXPECT_EQ(settledPids, std::vector<std::int32_t>{401});
    EXPECT_EQ(posted().size(), 2u);
    EXPECT_EQ(
        parsed(answer),
        Json::Value({{"ok", true},
                     {"x", 10},
                     {"y", 20},
                     {"quiesced", true},
                     {"settledAfterMs", 420},
                     {"diff",
                      {{"added", {"button \"OK\""}},
                       {"removed", {"e3"}},
                       {"changed", {{{"ref", "e5"}, {"was", "value:\"0\""}, {"now", "value:\"7\""}}}}}}}));

    // A partial diff says so; an empty one keeps its three empty lists.
    report = {false, 3000, {}, true};
    const Json::Value partial =
        parsed(call("key", {{"keys", "return"}, {"observe", "settle"}, {"pid", 7.0}}));
    EXPECT_EQ(partial["diffPartial"], true);
    EXPECT_EQ(partial["quiesced"], false);
    EXPECT_EQ(partial["diff"], Json::Value({{"added", Json::Value::array()},
                                            {"removed", Json::Value::array()},
                                            {"changed", Json::Value::array()}}));
    EXPECT_EQ(settledPids.back(), 7);

    // A hook that never runs the gesture still answers "ok": true, with what it saw.
    rig.poster.clearPosted();
    runsAction = false;
    const Json::Value unposted = parsed(call("scroll", {{"dy", -3}, {"observe", "settle"}, {"pid", 9}}));
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(unposted["ok"], true);
    EXPECT_EQ(unposted["dy"], -3);
    EXPECT_TRUE(unposted.contains("diffPartial"));

    // What went unread is named in the diff.
    report = {true, 400, {.unreadBelow = {"e9"}}, false};
    EXPECT_EQ(parsed(call("key", {{"keys", "return"}, {"observe", "settle"}, {"pid", 7}}))["diff"]["hint"],
              "no answer for the children of e9: removals and changes there are suppressed — retry once they "
              "answer");
}

TEST_F(InputToolsTest, AnEventThatCannotBeMadeFailsTheCallWithOrWithoutSettling) {
    rig.poster.failCreationNumber(2);
    EXPECT_EQ(call("click_point", {{"x", 1}, {"y", 2}}), eventCreationFailed);
    rig.poster.failCreationNumber(1);
    EXPECT_EQ(call("hover", {{"x", 1}, {"y", 2}, {"observe", "settle"}, {"pid", 3}}), eventCreationFailed);
    EXPECT_EQ(settledPids, std::vector<std::int32_t>{3});
    EXPECT_TRUE(posted().empty());

    // Without synthetic input on the platform nothing can be made.
    const ToolList unposting = InputTools::all(nullptr, [] { return true; }, {});
    EXPECT_EQ(unposting[2]->call({{"keys", "a"}}), eventCreationFailed);
}

TEST(InputToolsPermission, FollowsThePlatformPoster) {
    TestSupport::FakeEventPoster poster;
    EXPECT_TRUE(InputTools::postEventAccess(
        std::shared_ptr<Platform::EventPoster>(std::shared_ptr<void>(), &poster))());
    EXPECT_FALSE(InputTools::postEventAccess(nullptr)());
    EXPECT_EQ(InputTools::all(nullptr, InputTools::postEventAccess(nullptr), {})[0]->call({{"x", 1}}),
              accessDenied);
}

} // namespace
} // namespace kestrio
