/*
 * Implements list_connected_displays. After the permission gate it fetches the shareable content,
 * orders the displays through displayInfos and renders one JSON entry per display. Arguments are
 * ignored. The tool keeps only the permission check and the platform services.
 */
#include "CaptureKit/Tools/ListConnectedDisplaysTool.h"

#include "CaptureKit/CaptureDisplays.h"
#include "CaptureKit/SCKCapture.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* listConnectedDisplaysDescription =
    "List connected displays (id, name, index, frame in points, pixel size). "
    "Feed id/index/name to screenshot_full_display. "
    "Needs Screen Recording.";
constexpr double listConnectedDisplaysContentTimeoutSeconds = 5;

} // namespace

ListConnectedDisplaysTool::ListConnectedDisplaysTool(const ToolContext& context,
                                                     CaptureTools::ScreenRecordingCheck hasScreenRecording)
    : hasScreenRecording_(std::move(hasScreenRecording)), platform_(context.platform) {}

Json::Value ListConnectedDisplaysTool::descriptor() const {
    // The descriptor is built once on first use; the tool has no parameters, so no schema is
    // passed.
    static const Json::Value descriptor = ToolDescriptor::of(toolName, listConnectedDisplaysDescription);
    return descriptor;
}

std::string ListConnectedDisplaysTool::call(const Json::Value&) const {
    if (!hasScreenRecording_()) {
        return CaptureTools::screenRecordingNotGranted;
    }
    // onScreenOnly is false because only the display list is used. A missing capture service or no
    // content within 5 s both answer capture_unavailable.
    const auto content = platform_.screenCapture
                             ? SCKCapture::shareableContent(*platform_.screenCapture, *platform_.clock, false,
                                                            listConnectedDisplaysContentTimeoutSeconds)
                             : std::nullopt;
    if (!content) {
        return CaptureTools::captureUnavailableAnswer();
    }
    const auto displays = CaptureTools::displayInfos(*content);
    Json::Value entries = Json::Value::array();
    for (std::size_t index = 0; index < displays.size(); ++index) {
        const Platform::CaptureDisplay& display = displays[index].display;
        // index is the position in displayInfos' order, which the description offers to
        // screenshot_full_display alongside id and name. isMain compares against the content's
        // main display id. frame is in points while pixelWidth and pixelHeight are pixel counts,
        // so the two can differ, for example a 1512-point-wide frame with 3024 pixels.
        entries.push_back(Json::Value{{"index", index},
                                      {"displayId", display.displayId},
                                      {"name", displays[index].name},
                                      {"isMain", display.displayId == content->mainDisplayId},
                                      {"frame", CaptureTools::frameObject(display.frame)},
                                      {"pixelWidth", display.width},
                                      {"pixelHeight", display.height}});
    }
    return JSONText::from(Json::Value{{"displays", entries}});
}

} // namespace kestrio
