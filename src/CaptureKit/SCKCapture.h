#pragma once

#include "Platform/Clock.h"
#include "Platform/ScreenCapture.h"

#include <cstdint>
#include <optional>
#include <string>

// Blocking calls with a time limit over the asynchronous screen capture service, for tools that run
// on a connection's request queue. The caller waits at most its timeout on the injected clock; an
// answer that comes later is dropped. Waiter and completion share a one-shot box, so a completion
// that arrives after the waiter gave up (or never) touches nothing that is gone. Nothing throws.
namespace kestrio::SCKCapture {

// The size the image is captured at: the content rectangle times the filter's pixels per point, each
// side rounded half away from zero and at least 1; then, only when `maxDimension` is positive and
// below the longer side, both sides scaled by maxDimension / longer side (rounded, at least 1), so the
// image is never enlarged. Nothing when a side is not finite or does not fit a 64-bit integer.
std::optional<Platform::PixelSize> outputSize(const Platform::Rect& contentRect, float pointPixelScale,
                                              std::optional<std::int64_t> maxDimension);

// The windows and displays that may be captured; nothing when the service reported an error,
// answered with neither, or did not answer within the timeout (seconds). An empty content is an
// answer.
std::optional<Platform::ShareableContent> shareableContent(Platform::ScreenCapture& capture,
                                                           Platform::Clock& clock, bool onScreenWindowsOnly,
                                                           double timeoutSeconds);

struct Captured {
    std::optional<Platform::Image> image;
    // Without an image: the service's own error description, or that of CaptureError::captureFailed
    // when the time ran out, the size was unusable or the service answered with neither.
    std::string failure;
};

// One image of the filter at its output size.
Captured capture(Platform::ScreenCapture& capture, Platform::Clock& clock,
                 const Platform::ContentFilter& filter, std::optional<std::int64_t> maxDimension,
                 double timeoutSeconds);

} // namespace kestrio::SCKCapture
