#include "CaptureKit/ScreenRecordingGate.h"

namespace kestrio::CaptureTools {

ScreenRecordingCheck screenRecordingCheck(std::shared_ptr<Platform::ScreenCapture> capture) {
    return [capture = std::move(capture)] { return capture && capture->hasScreenRecordingAccess(); };
}

} // namespace kestrio::CaptureTools
