#include "HostKit/FullServer.h"
#include "Support/DemoApps.h"
#include "Support/DesktopHost.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrio {
namespace {

using Platform::SimulatedNodeId;
namespace Demo = Platform::DemoDesktop;
namespace Trees = Platform::DemoAppTrees;
namespace DemoApps = TestSupport::DemoApps;

// press, type and click of a full server on the demo desktop, posting through the host's real
// synthetic input, on virtual time.
class ServedActingInputTest : public ::testing::Test, protected TestSupport::DesktopHost {
protected:
    std::int32_t pidOf(const char* bundleId) const { return DemoApps::pidOf(*desktop, bundleId); }
    SimulatedNodeId node(const char* bundleId, const std::string& identifier) const {
        return DemoApps::element(*desktop, bundleId, identifier);
    }
    // The tool's answer without the activity header the server adds.
    Json::Value call(const std::string& tool, const Json::Value& arguments) {
        Json::Value answer = TestSupport::callResult(server, tool, arguments);
        answer.erase("userActivity");
        return answer;
    }
    // The element's reference in this connection.
    std::string ref(const char* bundleId, const std::string& identifier) {
        const Json::Value found =
            call("find_elements", {{"pid", pidOf(bundleId)}, {"identifier", identifier}});
        EXPECT_EQ(found["matches"].size(), 1u) << found;
        return found["matches"][0].value("ref", std::string());
    }
    static bool shows(const Json::Value& answer, const std::string& part) {
        return answer.value("hierarchy", std::string()).find(part) != std::string::npos;
    }

    MCPServer server = makeFullServer(host);
};

TEST_F(ServedActingInputTest, PressingSevenPlusTwoEqualsShowsNineInTheDisplay) {
    // As an agent would: the pid and the window's tree from control_app.
    const Json::Value app = call("control_app", {{"identity", "Calculator"}});
    const std::int32_t calculator = app.value("pid", 0);
    ASSERT_EQ(calculator, pidOf(Demo::calculatorBundleId)) << app;
    Json::Value answer;
    for (const char* key : {"7", "+", "2", "="}) {
        answer = call("press", {{"pid", calculator}, {"name", key}});
        EXPECT_EQ(answer["success"], true) << key << answer;
        EXPECT_EQ(answer["pressed"], key);
    }
    EXPECT_EQ(
        DemoApps::text(desktop->accessibility(), node(Demo::calculatorBundleId, Trees::calculatorDisplay)),
        "9");
    // The pressed key's window, walked again, shows the result.
    EXPECT_TRUE(shows(answer, "\"9\"")) << answer["hierarchy"];
}

TEST_F(ServedActingInputTest, TypingGoesInThroughTheApiOrAsKeystrokesAsTheFieldAllows) {
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    const SimulatedNodeId find = node(Demo::textEditorBundleId, Trees::editorFind);
    const std::string documentRef = ref(Demo::textEditorBundleId, Trees::editorText);
    const std::string findRef = ref(Demo::textEditorBundleId, Trees::editorFind);

    Json::Value answer = call("type", {{"ref", documentRef}, {"text", "Dear Ada,"}});
    EXPECT_EQ(answer["via"], "ax") << answer;
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(DemoApps::text(desktop->accessibility(), document), "Dear Ada,");
    EXPECT_TRUE(shows(answer, "Dear Ada,")) << answer["hierarchy"];

    answer = call("type", {{"ref", findRef}, {"text", "Ada"}});
    EXPECT_EQ(answer["via"], "keys") << answer;
    EXPECT_EQ(answer["focused"], true);
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["chars"], 3);
    EXPECT_EQ(DemoApps::text(desktop->accessibility(), find), "Ada");

    // Forced through the clipboard, the text lands and the user's clipboard comes back.
    answer = call("type", {{"ref", findRef}, {"text", "!"}, {"via", "paste"}});
    EXPECT_EQ(answer["via"], "paste") << answer;
    EXPECT_EQ(answer["clipboardRestore"], "nothing_to_restore");
    EXPECT_EQ(DemoApps::text(desktop->accessibility(), find), "Ada!");

    // Without a reference the keys go to the focus, which the last call left in the find field.
    answer = call("type", {{"text", "?"}});
    EXPECT_EQ(answer, (Json::Value{{"success", true}, {"chars", 1}}));
    EXPECT_EQ(DemoApps::text(desktop->accessibility(), find), "Ada!?");
}

TEST_F(ServedActingInputTest, ASecureFieldTakesKeystrokesUnchecked) {
    const std::string password = ref(Demo::settingsBundleId, Trees::settingsPassword);
    const Json::Value answer = call("type", {{"ref", password}, {"text", "s3cret"}, {"refresh", "none"}});
    EXPECT_EQ(answer,
              (Json::Value{
                  {"success", true}, {"ref", password}, {"chars", 6}, {"focused", true}, {"via", "keys"}}));
}

TEST_F(ServedActingInputTest, ClickingTheNotificationsCheckboxTogglesIt) {
    const std::string checkbox = ref(Demo::settingsBundleId, Trees::settingsNotifications);
    const SimulatedNodeId box = node(Demo::settingsBundleId, Trees::settingsNotifications);
    const auto checked = [&] { return desktop->accessibility().attribute(box, "AXValue")->asDouble(); };
    ASSERT_EQ(checked(), 1.0);
    Json::Value answer = call("click", {{"ref", checkbox}});
    EXPECT_EQ(answer["success"], true) << answer;
    EXPECT_EQ(checked(), 0.0);
    ASSERT_TRUE(answer.contains("hierarchy")) << answer;
    answer = call("click", {{"ref", checkbox}, {"refresh", "window"}});
    EXPECT_EQ(checked(), 1.0);
    EXPECT_TRUE(shows(answer, "Enable notifications")) << answer["hierarchy"];
}

// An app brought forward takes the clicks and keys aimed at it, though another app's window lay over it:
// the find field takes keystrokes only, so typing clicks it first; the calculator's key is pressed by a
// click at its place.
TEST_F(ServedActingInputTest, AnAppBroughtForwardOverAnotherTakesTheClicksAndKeysAimedAtIt) {
    ASSERT_EQ(call("open", {{"target", "Settings"}})["ok"], true);
    EXPECT_EQ(desktop->windows().front().ownerPid, pidOf(Demo::settingsBundleId));

    ASSERT_EQ(call("app", {{"identity", "Text Editor"}})["success"], true);
    const Json::Value found = call(
        "find_elements",
        {{"pid", pidOf(Demo::textEditorBundleId)}, {"role", "textField"}, {"identifier", Trees::editorFind}});
    ASSERT_EQ(found["matches"].size(), 1u) << found;
    const std::string findRef = found["matches"][0].value("ref", std::string());
    const Json::Value typed = call("type", {{"ref", findRef}, {"text", "brown fox"}, {"refresh", "none"}});
    EXPECT_EQ(
        typed,
        (Json::Value{{"success", true}, {"ref", findRef}, {"chars", 9}, {"focused", true}, {"via", "keys"}}));
    const Json::Value detail = call("element_detail", {{"ref", findRef}});
    EXPECT_NE(detail.dump().find("brown fox"), std::string::npos) << detail;
    EXPECT_EQ(DemoApps::text(desktop->accessibility(), node(Demo::textEditorBundleId, Trees::editorFind)),
              "brown fox");

    ASSERT_EQ(call("app", {{"identity", "Calculator"}})["success"], true);
    const std::string nine = ref(Demo::calculatorBundleId, "calculator.key.nine");
    EXPECT_EQ(call("click", {{"ref", nine}, {"refresh", "none"}})["success"], true);
    EXPECT_EQ(
        DemoApps::text(desktop->accessibility(), node(Demo::calculatorBundleId, Trees::calculatorDisplay)),
        "9");
    EXPECT_EQ(desktop->frontmostPid(), pidOf(Demo::calculatorBundleId));
}

} // namespace
} // namespace kestrio
