/*
 * Tests the tool that lists an app's windows, run over a capture rig of fakes. Each test builds a
 * fresh tool from the rig's context and its screen-recording check, calls it with JSON arguments,
 * and reads back the windows array and the guidance. The cases fix four things: the order in which
 * the permission and the arguments are checked, how windows are ordered, filtered and described,
 * and what the tool answers when the window server is absent.
 */
#include "CaptureKit/ScreenRecordingGate.h"
#include "CaptureKit/Tools/ListAppWindowsTool.h"
#include "Support/CaptureRig.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

class ListAppWindowsToolTest : public ::testing::Test {
protected:
    TestSupport::CaptureRig rig;

    // Builds a new tool for every call from the rig's context and screen-recording check as they
    // stand, then runs it through the rig.
    Json::Value call(const Json::Value& arguments) {
        const ListAppWindowsTool tool(rig.context(),
                                      CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
        return rig.call(tool, arguments);
    }

    // Collects the title of each listed window, in the order the answer gives them.
    static std::vector<std::string> titles(const Json::Value& result) {
        std::vector<std::string> found;
        for (const Json::Value& entry : result["windows"]) {
            found.push_back(entry["title"].get<std::string>());
        }
        return found;
    }
};

TEST_F(ListAppWindowsToolTest, ThePermissionThenTheAppMatcherComeFirst) {
    struct Case {
        const char* name;
        Json::Value arguments;
        Json::Value error;
    };
    // The cases show which check wins. A missing appMatch is reported even when onScreenOnly is
    // bad, and a null appMatch counts as no text. Only once appMatch is valid are the booleans
    // checked, and there a number or the string "false" is refused.
    const Case cases[] = {
        {"no app matcher, whatever else is wrong", {{"onScreenOnly", "x"}}, "missing_appMatch"},
        {"an app matcher that is no text", {{"appMatch", nullptr}}, "invalid_appMatch"},
        {"then the booleans", {{"appMatch", "*"}, {"onScreenOnly", 0}}, "invalid_onScreenOnly"},
        {"both of them", {{"appMatch", "*"}, {"excludeZeroAlpha", "false"}}, "invalid_excludeZeroAlpha"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(call(test.arguments)["error"], test.error);
    }
    // With screen recording refused, even empty arguments get the not-granted answer instead of
    // missing_appMatch, so the permission is checked before any argument.
    rig.capture->setScreenRecordingGranted(false);
    const ListAppWindowsTool tool(rig.context(),
                                  CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
    EXPECT_EQ(tool.call(Json::Value::object()), CaptureTools::screenRecordingNotGranted);
}

TEST_F(ListAppWindowsToolTest, WindowsOnScreenByAppWithTheirPlaceAndTwoNextCalls) {
    // Notes has a bundle id and Tool has an empty one; Tool's Palette window sits at x 1600.9,
    // which puts it on the external display.
    const std::int32_t notes = rig.addApp("Notes", "local.test.notes");
    const std::int32_t tool = rig.addApp("Tool", "");
    rig.addWindow(tool, "Palette", {{1600.9, 20}, {100, 100}});
    const std::uint32_t hidden = rig.addWindow(notes, "Hidden");
    // Hidden goes off screen, Faded has alpha 0.5 and Clear alpha 0; Panel differs only by its
    // fifth field, 8, and is absent from both listings below.
    rig.desktop->setWindowOnScreen(hidden, false);
    rig.desktop->addWindow({0, notes, "Faded", {{0, 0}, {10, 10}}, 0, 0.5, true});
    rig.desktop->addWindow({0, notes, "Clear", {{0, 0}, {10, 10}}, 0, 0.0, true});
    rig.desktop->addWindow({0, notes, "Panel", {{0, 0}, {10, 10}}, 8, 1.0, true});
    const std::uint32_t zeta = rig.addWindow(notes, "Zeta \"quoted\"", {{-20.5, 30.7}, {300, 200}});
    rig.addWindow(notes, "Alpha");

    // With "*" every app matches. By default off-screen windows and windows with alpha 0 are left
    // out, so Hidden and Clear are missing.
    const Json::Value listed = call({{"appMatch", "*"}});
    // The app's own order stands within an app: titles play no part.
    EXPECT_EQ(titles(listed), (std::vector<std::string>{"Alpha", "Zeta \"quoted\"", "Faded", "Palette"}));
    // The frame is cut toward zero (-20.5 to -20, 30.7 to 30), the title keeps its quotes, and
    // alpha is reported for each window.
    EXPECT_EQ(listed["windows"][1],
              (Json::Value{{"windowId", zeta},
                           {"title", "Zeta \"quoted\""},
                           {"appName", "Notes"},
                           {"bundleId", "local.test.notes"},
                           {"pid", notes},
                           {"onScreen", true},
                           {"frame", {{"x", -20}, {"y", 30}, {"width", 300}, {"height", 200}}},
                           {"display", "Built-in Display"},
                           {"alpha", 1.0}}));
    EXPECT_EQ(listed["windows"][2]["alpha"], 0.5);
    EXPECT_EQ(listed["windows"][3]["bundleId"], "");
    EXPECT_EQ(listed["windows"][3]["display"], "External Display");
    // Both suggested calls name the first listed window, Alpha, and its app's bundle id.
    EXPECT_EQ(listed["guidance"],
              (Json::Value{
                  "NEXT STEPS:",
                  "  screenshot_app_window(appMatch: \"local.test.notes\", windowMatch: \"Alpha\")   capture "
                  "that window — add performOCR: true to read its text",
                  "  app(identity: \"local.test.notes\")                                           drive it "
                  "instead of capturing it — refs for its controls"}));

    // Minimised windows on request, after every window on screen; transparent ones on request too.
    EXPECT_EQ(titles(call({{"appMatch", "notes"}, {"onScreenOnly", false}, {"excludeZeroAlpha", false}})),
              (std::vector<std::string>{"Alpha", "Zeta \"quoted\"", "Clear", "Faded", "Hidden"}));
    // A first window without a bundle id suggests nothing; no match is an empty answer.
    EXPECT_EQ(call({{"appMatch", tool}})["guidance"], Json::Value::array());
    // The answer holds only the two empty arrays, with no error key.
    EXPECT_EQ(call({{"appMatch", "notes"}, {"windowMatch", "none"}}),
              (Json::Value{{"windows", Json::Value::array()}, {"guidance", Json::Value::array()}}));
}

TEST_F(ListAppWindowsToolTest, EveryMatchIsListedAndWindowsTheServerDoesNotKnowHaveNoAlpha) {
    const std::int32_t pid = rig.addApp("Busy", "local.test.busy");
    // Fifty windows, to show that the listing has no count cap.
    for (int index = 0; index < 50; ++index) {
        rig.addWindow(pid, "W" + std::to_string(index));
    }
    EXPECT_EQ(call({{"appMatch", "busy"}})["windows"].size(), 50u);
    // Without a window server the windows are still listed, matched here by pid, but none carries
    // an alpha key.
    rig.platform.windowServer = nullptr;
    const Json::Value unknown = call({{"appMatch", pid}});
    EXPECT_EQ(unknown["windows"].size(), 50u);
    EXPECT_FALSE(unknown["windows"][0].contains("alpha"));
}

} // namespace
} // namespace kestrio
