/*
 * Builds the list of capture tools from one tool context. The two-argument form takes the
 * permission check as a value, so a caller can supply its own. The simulator and ocr tools receive
 * no check.
 */
#include "CaptureKit/Tools/CaptureTools.h"

#include "CaptureKit/Tools/ListAppWindowsTool.h"
#include "CaptureKit/Tools/ListConnectedDisplaysTool.h"
#include "CaptureKit/Tools/OCRTool.h"
#include "CaptureKit/Tools/ScreenshotAppWindowTool.h"
#include "CaptureKit/Tools/ScreenshotFullDisplayTool.h"
#include "CaptureKit/Tools/ScreenshotSimulatorTool.h"

#include <memory>

namespace kestrio::CaptureTools {

ToolList all(const ToolContext& context, const ScreenRecordingCheck& hasScreenRecording) {
    return {
        std::make_shared<ScreenshotAppWindowTool>(context, hasScreenRecording),
        std::make_shared<ScreenshotFullDisplayTool>(context, hasScreenRecording),
        std::make_shared<ScreenshotSimulatorTool>(context),
        std::make_shared<ListConnectedDisplaysTool>(context, hasScreenRecording),
        std::make_shared<ListAppWindowsTool>(context, hasScreenRecording),
        std::make_shared<OCRTool>(context),
    };
}

ToolList all(const ToolContext& context) {
    // The check is built from the context's capture service pointer, which may be empty.
    return all(context, screenRecordingCheck(context.platform.screenCapture));
}

} // namespace kestrio::CaptureTools
