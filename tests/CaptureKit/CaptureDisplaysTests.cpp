/*
 * Tests how capture content becomes display records and how a window is assigned to a display. It
 * also covers how window alphas are read from a window server and how frames and a suggested call
 * are formatted. The display assignment cases run against both orders of a two-display list, which
 * shows that ties depend on list order. The alpha test uses a fake server that can be made to
 * fail, and it checks that every list request asks for all windows.
 */
#include "CaptureKit/CaptureDisplays.h"
#include "Support/FakeWindowServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrio {
namespace {

using Platform::Rect;

// The name is optional so tests can reach the numbered fallback for an unnamed display.
Platform::CaptureDisplay display(std::uint32_t id, Rect frame,
                                 std::optional<std::string> name = std::nullopt) {
    Platform::CaptureDisplay result;
    result.displayId = id;
    result.frame = frame;
    result.name = std::move(name);
    return result;
}

Platform::CaptureWindow window(Rect frame) {
    Platform::CaptureWindow result;
    result.frame = frame;
    return result;
}

TEST(CaptureDisplays, DisplaysKeepTheirOrderAndFallBackToTheirNumber) {
    Platform::ShareableContent content;
    content.displays = {display(5, {{0, 0}, {1440, 900}}, "Built-in Display"),
                        display(2, {{1440, 0}, {1920, 1080}})};
    // The order of the shareable content is kept. An unnamed display is called "Display " plus its
    // id, so id 2 gives "Display 2".
    const auto infos = CaptureTools::displayInfos(content);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].name, "Built-in Display");
    EXPECT_EQ(infos[0].display.displayId, 5u);
    EXPECT_EQ(infos[1].name, "Display 2");
}

TEST(CaptureDisplays, AWindowBelongsToTheDisplayHoldingMostOfIt) {
    const std::vector<CaptureTools::DisplayInfo> leftThenRight = {
        {display(1, {{0, 0}, {1000, 800}}), "Left"}, {display(2, {{1000, 0}, {1000, 800}}), "Right"}};
    const std::vector<CaptureTools::DisplayInfo> rightThenLeft = {leftThenRight[1], leftThenRight[0]};
    struct Case {
        const char* name;
        Rect frame;
        std::optional<std::string> inListOrder;
        std::optional<std::string> inReverseOrder;
    };
    const double nan = std::nan("");
    // A window goes to the display that holds the largest share of its area. At x 900 and width
    // 250 it has 100 points on Left and 150 on Right, so Right wins in either order. At x 850 the
    // split is 150 to 100, so Left wins. Equal areas go to whichever display is listed first.
    // Touching edges give zero overlap, and a NaN frame gives no display.
    const Case cases[] = {
        {"60 % on the right", {{900, 100}, {250, 100}}, "Right", "Right"},
        {"60 % on the left", {{850, 100}, {250, 100}}, "Left", "Left"},
        {"an even split goes to the first listed", {{900, 100}, {200, 100}}, "Left", "Right"},
        {"wholly inside one", {{10, 10}, {100, 100}}, "Left", "Left"},
        {"partly off every display", {{-50, -50}, {100, 100}}, "Left", "Left"},
        {"on no display", {{5000, 5000}, {100, 100}}, std::nullopt, std::nullopt},
        {"touching edges only", {{0, 800}, {100, 100}}, std::nullopt, std::nullopt},
        {"a frame that is not a number", {{nan, 0}, {100, 100}}, std::nullopt, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CaptureTools::displayName(window(test.frame), leftThenRight), test.inListOrder);
        EXPECT_EQ(CaptureTools::displayName(window(test.frame), rightThenLeft), test.inReverseOrder);
    }
}

TEST(CaptureDisplays, WindowAlphasComeFromTheWindowServer) {
    TestSupport::FakeWindowServer server;
    server.failWindowList();
    // A failed window list gives an empty map, not an error.
    EXPECT_TRUE(CaptureTools::windowAlphas(server).empty());
    Platform::WindowInfo clear;
    clear.windowId = 7;
    clear.alpha = 0;
    Platform::WindowInfo opaque;
    opaque.windowId = 9;
    Platform::WindowInfo again = clear;
    again.alpha = 0.5;
    // Window 7 is listed twice, and the later alpha of 0.5 wins. Window 9 never sets its alpha and
    // maps to 1.0.
    for (const Platform::WindowInfo& window : {clear, opaque, again}) {
        server.addWindow(window);
    }
    server.failWindowList(false);
    EXPECT_EQ(CaptureTools::windowAlphas(server), (std::map<std::uint32_t, double>{{7, 0.5}, {9, 1.0}}));
    for (const Platform::WindowListOption option : server.listRequests()) {
        EXPECT_EQ(option, Platform::WindowListOption::all);
    }
}

TEST(CaptureDisplays, TheSuggestedCallQuotesItsLiterals) {
    // Both literals are quoted, windowMatch is dropped when it is empty, and inner double quotes
    // are escaped with a backslash.
    EXPECT_EQ(CaptureTools::screenshotCallExample("com.apple.Safari", "Start Page"),
              R"(screenshot_app_window(appMatch: "com.apple.Safari", windowMatch: "Start Page"))");
    EXPECT_EQ(CaptureTools::screenshotCallExample("local.demo.editor", ""),
              R"(screenshot_app_window(appMatch: "local.demo.editor"))");
    EXPECT_EQ(CaptureTools::screenshotCallExample("x", "Say \"hi\""),
              R"(screenshot_app_window(appMatch: "x", windowMatch: "Say \"hi\""))");
}

TEST(CaptureDisplays, FramesAreWholePointsCutTowardZero) {
    // Each value is truncated toward zero, so -1440.7 becomes -1440 and 20.9 becomes 20. NaN and
    // infinity become 0. A finite value beyond range, such as 1e300 or -1e300, saturates at the
    // int64 bounds.
    EXPECT_EQ(CaptureTools::frameObject({{-1440.7, 20.9}, {1920.5, 1080}}),
              (Json::Value{{"x", -1440}, {"y", 20}, {"width", 1920}, {"height", 1080}}));
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CaptureTools::frameObject({{std::nan(""), infinity}, {1e300, -1e300}}),
              (Json::Value{{"x", 0}, {"y", 0}, {"width", INT64_MAX}, {"height", INT64_MIN}}));
}

} // namespace
} // namespace kestrio
