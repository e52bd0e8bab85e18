/*
 * Tests the capture tool list as a whole: six tools in a fixed order, each descriptor's name
 * matching the tool's own, and which tools are gated by the Screen Recording permission. It also
 * covers how the list behaves when the platform has no capture service or no text recognizer.
 * CaptureRig supplies the platform fakes and a call helper that parses each answer.
 */
#include "CaptureKit/Tools/CaptureTools.h"
#include "CaptureKit/Tools/OCRTool.h"
#include "Support/CaptureRig.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(CaptureTools, SixToolsInTheirOrderThePermissionAskedOfTheCaptureService) {
    TestSupport::CaptureRig rig;
    const ToolList tools = CaptureTools::all(rig.context());
    std::vector<std::string> names;
    for (const ToolPtr& tool : tools) {
        names.push_back(tool->name());
        EXPECT_EQ(tool->descriptor()["name"], tool->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"screenshot_app_window", "screenshot_full_display",
                                               "screenshot_simulator", "list_connected_displays",
                                               "list_app_windows", "ocr"}));
    rig.capture->setScreenRecordingGranted(false);
    // The window, display and both listing tools return the exact refusal string when permission
    // is missing.
    for (const std::size_t gated : {0, 1, 3, 4}) {
        EXPECT_EQ(tools[gated]->call({{"appMatch", "*"}}), CaptureTools::screenRecordingNotGranted);
    }
    // The simulator and ocr tools are not gated: they report their own errors, no_match and
    // missing_path.
    EXPECT_EQ(rig.call(*tools[2])["error"], "no_match");
    EXPECT_EQ(rig.call(*tools[5])["error"], "missing_path");

    // Without a capture service there is no permission either.
    rig.platform.screenCapture = nullptr;
    // With no capture service at all, list_connected_displays refuses as if permission were
    // denied.
    EXPECT_EQ(CaptureTools::all(rig.context())[3]->call(Json::Value::object()),
              CaptureTools::screenRecordingNotGranted);
}

TEST(CaptureTools, TheRefusalWithoutScreenRecordingIsOneLineInItsOwnOrder) {
    // The refusal is compared as exact compact text, so key order and spacing are part of the
    // contract.
    EXPECT_EQ(
        CaptureTools::screenRecordingNotGranted,
        R"({"error":"screen_recording_not_granted","howToFix":"Grant Screen Recording to the host in )"
        R"(System Settings ‣ Privacy & Security ‣ Screen Recording","deepLink":"x-apple.systempreferences:)"
        R"(com.apple.preference.security?Privacy_ScreenCapture"})");
}

TEST(CaptureTools, OCRReadsAFileThroughThePlatformsPieces) {
    TestSupport::CaptureRig rig;
    const std::string path = rig.root / "shot.png";
    // writeNewFile returns nullopt on success.
    ASSERT_EQ(rig.files->writeNewFile(path, *rig.platform.imageCodec->encodePNG(Platform::Image(4, 4))),
              std::nullopt);
    const OCRTool tool(rig.context());
    // The rig's recognizer reads "Read" and "back", and the answer gives them both joined and as a
    // list.
    EXPECT_EQ(rig.call(tool, {{"path", path}}),
              (Json::Value{{"text", "Read\nback"}, {"lines", {"Read", "back"}}}));
    EXPECT_EQ(rig.call(tool, {{"path", rig.root / "missing.png"}})["error"], "cannot_load_image");
    EXPECT_EQ(tool.descriptor()["inputSchema"]["required"], Json::Value{"path"});

    // A platform without text recognition has no capture tools to offer but their errors.
    rig.platform.textRecognizer = nullptr;
    // Without a recognizer, every tool except the two listing tools answers capture_unavailable,
    // including those that would otherwise refuse for permission.
    for (const ToolPtr& tool : CaptureTools::all(rig.context())) {
        if (tool->name() != "list_connected_displays" && tool->name() != "list_app_windows") {
            EXPECT_EQ(rig.call(*tool, {{"appMatch", "*"}, {"path", path}}),
                      (Json::Value{{"error", "capture_unavailable"}}))
                << tool->name();
        }
    }
}

} // namespace
} // namespace kestrio
