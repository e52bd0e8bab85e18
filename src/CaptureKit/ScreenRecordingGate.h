#pragma once

#include "Platform/ScreenCapture.h"

#include <functional>
#include <memory>
#include <string>

// The first thing the four tools that read the screen check: without the Screen Recording permission
// they answer this fixed compact text before reading any argument.
namespace kestrio::CaptureTools {

// One line, members in order: "error", "howToFix", "deepLink".
extern const std::string screenRecordingNotGranted;

// Asked at the start of every call of those tools; never prompts the user. Safe from any thread.
using ScreenRecordingCheck = std::function<bool()>;

// The capture service's own answer; no permission on a platform without a capture service.
ScreenRecordingCheck screenRecordingCheck(std::shared_ptr<Platform::ScreenCapture> capture);

} // namespace kestrio::CaptureTools
