/*
 * Tests list_connected_displays and screenshot_full_display on the rig's simulated desktop or on a
 * scripted fake capture service whose content and image callbacks each test sets. They cover the
 * listed fields, how displayMatch picks displays, how maxDimension changes the requested size, how
 * written files are named, and whether a failure lands on one item or on the whole call.
 */
#include "CaptureKit/ScreenRecordingGate.h"
#include "CaptureKit/Tools/ListConnectedDisplaysTool.h"
#include "CaptureKit/Tools/ScreenshotFullDisplayTool.h"
#include "Support/CaptureRig.h"
#include "Support/FakeScreenCapture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The pixel size is the point size times the scale, truncated by the cast: 2560 by 1440 at scale 2
// gives 5120 by 2880.
Platform::CaptureDisplay displayOf(std::uint32_t id, Platform::Rect frame, double scale,
                                   std::optional<std::string> name) {
    return {id,
            frame,
            scale,
            static_cast<std::int64_t>(frame.size.width * scale),
            static_cast<std::int64_t>(frame.size.height * scale),
            std::move(name)};
}

// The display tools on the simulated desktop's two displays, or on displays a test scripts.
class DisplayToolsTest : public ::testing::Test {
protected:
    TestSupport::CaptureRig rig;
    std::shared_ptr<TestSupport::FakeScreenCapture> scripted =
        std::make_shared<TestSupport::FakeScreenCapture>();
    Platform::ShareableContent content;

    // Displays 1 (main) and 5, the second to the left of the first and without a name of its own.
    void scriptDisplays() {
        content.displays = {displayOf(1, {{0, 0}, {2560, 1440}}, 2, "Studio"),
                            displayOf(5, {{-1280, 0}, {1280, 1024}}, 1, std::nullopt)};
        content.mainDisplayId = 1;
        // Tools built after this line use the scripted service instead of the rig's.
        rig.platform.screenCapture = scripted;
        scripted->onContentRequest = [this](bool onScreenOnly, auto completion) {
            // The display tools must ask for all content, not only what is on screen.
            EXPECT_FALSE(onScreenOnly);
            completion(content, std::nullopt);
        };
        // The size asked for is what counts (the service records it), not the picture.
        scripted->onImageRequest = [](const auto&, auto, auto completion) {
            completion(Platform::Image(1, 1), std::nullopt);
        };
    }

    // A fresh tool is built on each call, so it picks up the current service and permission state.
    template <typename ToolType> Json::Value call(const Json::Value& arguments = Json::Value::object()) {
        const ToolType tool(rig.context(), CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
        return rig.call(tool, arguments);
    }
};

TEST_F(DisplayToolsTest, TheDisplaysAreListedWithTheirPlaceAndSize) {
    const ListConnectedDisplaysTool tool(rig.context(),
                                         CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
    EXPECT_EQ(tool.descriptor()["inputSchema"],
              (Json::Value{{"type", "object"}, {"properties", Json::Value::object()}}));
    // The rig's second display is id 2, placed to the right of a 1440-point-wide main display.
    EXPECT_EQ(call<ListConnectedDisplaysTool>()["displays"][1],
              (Json::Value{{"index", 1},
                           {"displayId", 2},
                           {"name", "External Display"},
                           {"isMain", false},
                           {"frame", {{"x", 1440}, {"y", 0}, {"width", 1920}, {"height", 1080}}},
                           {"pixelWidth", 1920},
                           {"pixelHeight", 1080}}));

    scriptDisplays();
    const Json::Value listed = call<ListConnectedDisplaysTool>();
    EXPECT_EQ(listed["displays"][0]["isMain"], true);
    EXPECT_EQ(listed["displays"][0]["pixelWidth"], 5120);
    // A display with no name is listed as "Display" followed by its id.
    EXPECT_EQ(listed["displays"][1]["name"], "Display 5");
    EXPECT_EQ(listed["displays"][1]["frame"]["x"], -1280);
    content.displays.clear();
    // No displays is an empty list, not an error.
    EXPECT_EQ(call<ListConnectedDisplaysTool>(), (Json::Value{{"displays", Json::Value::array()}}));
    // Without a content handler, the fake can't answer, and the tool reports capture_unavailable.
    scripted->onContentRequest = nullptr;
    EXPECT_EQ(call<ListConnectedDisplaysTool>(), (Json::Value{{"error", "capture_unavailable"}}));
    scripted->granted = false;
    const ListConnectedDisplaysTool denied(rig.context(),
                                           CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
    EXPECT_EQ(denied.call(Json::Value::object()), CaptureTools::screenRecordingNotGranted);
}

TEST_F(DisplayToolsTest, DisplaysMatchByNumberIndexOrName) {
    scriptDisplays();
    struct Case {
        Json::Value match;
        std::vector<std::uint32_t> captured;
    };
    // Empty, "*" and true match every display. "1" matches id 1 and also index 1, which is display
    // 5, so both are captured. "0" matches index 0 only. Name matching ignores case and accepts a
    // part, and it also applies to the fallback name "Display 5".
    const Case cases[] = {
        {"", {1, 5}}, {"*", {1, 5}}, {true, {1, 5}}, {"1", {1, 5}}, // by its number, and by its index
        {"0", {1}},   {5, {5}},      {"STUD", {1}},  {"display 5", {5}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.match.dump());
        std::vector<std::uint32_t> captured;
        const Json::Value result = call<ScreenshotFullDisplayTool>({{"displayMatch", test.match}});
        for (const Json::Value& item : result["screenshots"]) {
            captured.push_back(item["displayId"].get<std::uint32_t>());
        }
        EXPECT_EQ(captured, test.captured);
    }
    // When nothing matches, the whole call fails with a hint to list the displays.
    EXPECT_EQ(
        call<ScreenshotFullDisplayTool>({{"displayMatch", "9"}}),
        (Json::Value{{"error", "no_match"},
                     {"howToFix", "No display matched. Use list_connected_displays to see ids/names."}}));
}

TEST_F(DisplayToolsTest, MaxDimensionOnlyEverScalesDown) {
    scriptDisplays();
    struct Case {
        Json::Value maxDimension;
        Platform::PixelSize size;
    };
    // The longer side is brought down to maxDimension and the aspect ratio is kept: 5120 by 2880
    // at 1280 gives 1280 by 720. A fraction is truncated. Zero, negative, larger-than-native,
    // string and bool values all leave the native size.
    const Case cases[] = {
        {1280, {1280, 720}},  {1280.9, {1280, 720}},  {0, {5120, 2880}},     {-1, {5120, 2880}},
        {9000, {5120, 2880}}, {"1280", {5120, 2880}}, {false, {5120, 2880}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.maxDimension.dump());
        call<ScreenshotFullDisplayTool>({{"displayMatch", "stud"}, {"maxDimension", test.maxDimension}});
        EXPECT_EQ(scripted->requestedSizes().back(), test.size);
    }
}

TEST_F(DisplayToolsTest, EachDisplayBecomesAPNGNamedAfterItsNumber) {
    // The simulated 1920 by 1080 display at maxDimension 960 is halved to 960 by 540.
    const Json::Value result = call<ScreenshotFullDisplayTool>({{"maxDimension", 960}});
    ASSERT_EQ(result["screenshots"].size(), 2u);
    EXPECT_EQ(result["succeeded"], 2);
    EXPECT_FALSE(result.contains("truncated"));
    const Json::Value& second = result["screenshots"][1];
    EXPECT_EQ(second["display"], "External Display");
    EXPECT_EQ(second["displayId"], 2);
    EXPECT_FALSE(second.contains("ocrSuccess"));
    const std::string path = second["path"].get<std::string>();
    // Files go to the rig's screenshots folder, named display_ plus the display's id and the
    // random suffix.
    EXPECT_EQ(path.rfind(rig.screenshots() + "/display_2_", 0), 0u) << path;
    const auto image = rig.platform.imageCodec->decode(
        std::get<std::string>(rig.files->readFile(path, Platform::FileSystem::anySize)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 960u);
    EXPECT_EQ(image->height, 540u);
    // Without recognition requested, the answer ends in guidance whose first entry is the NEXT
    // STEPS header.
    EXPECT_EQ(result["guidance"][0], "NEXT STEPS:");

    // A bad targetFolder fails the whole call before any display is captured.
    EXPECT_EQ(call<ScreenshotFullDisplayTool>({{"targetFolder", "~nobody-known/x"}})["error"],
              "targetFolder must be an absolute path (got \"~nobody-known/x\").");
}

TEST_F(DisplayToolsTest, AFailedCaptureIsTheItemsAndAMissingListTheCalls) {
    scriptDisplays();
    // Only display 5 fails, so its item carries the error while display 1 still counts as
    // succeeded.
    scripted->onImageRequest = [](const auto& filter, auto, auto completion) {
        if (filter.targetId == 5) {
            return completion(std::nullopt, Platform::CaptureFailure{"The display is asleep."});
        }
        completion(Platform::Image(1, 1), std::nullopt);
    };
    const Json::Value result = call<ScreenshotFullDisplayTool>();
    EXPECT_EQ(result["succeeded"], 1);
    EXPECT_EQ(result["screenshots"][1], (Json::Value{{"display", "Display 5"},
                                                     {"displayId", 5},
                                                     {"success", false},
                                                     {"error", "capture_failed: The display is asleep."}}));
    // A missing content handler fails the whole call rather than single items.
    scripted->onContentRequest = nullptr;
    EXPECT_EQ(call<ScreenshotFullDisplayTool>(), (Json::Value{{"error", "capture_unavailable"}}));
}

} // namespace
} // namespace kestrio
