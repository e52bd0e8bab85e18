/*
 * Hands the host's pruning of old screenshots straight to the shared capture support routine,
 * unchanged.
 */
#include "CaptureKit/ScreenshotCleanup.h"

#include "CaptureKit/CaptureSupport.h"

namespace kestrio::ScreenshotCleanup {

void prune(Platform::FileSystem& files, const Platform::Clock& clock, double maxAgeSeconds) {
    CaptureSupport::pruneOldScreenshots(files, clock, maxAgeSeconds);
}

} // namespace kestrio::ScreenshotCleanup
