#pragma once

#include "Platform/Clock.h"
#include "Platform/FileSystem.h"

// What the host agent runs at start and on its timer: old screenshots out of the temporary folder.
namespace kestrio::ScreenshotCleanup {

void prune(Platform::FileSystem& files, const Platform::Clock& clock, double maxAgeSeconds);

} // namespace kestrio::ScreenshotCleanup
