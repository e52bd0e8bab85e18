#pragma once

#include "Platform/ScreenCapture.h"
#include "Platform/Simulated/SimulatedScreen.h"

#include <atomic>
#include <memory>
#include <memory_resource>
#include <optional>
#include <utility>

namespace kestrio::Platform {

class SimulatedDesktop;

// The capture service of a simulated desktop. The content lists the session's windows front to back
// (each with its app, when the app still runs) and the two displays of SimulatedScreen with their
// names; a capture draws the window or the display area at the size asked. Every completion comes at
// once, on the caller's thread: a window that is gone, or a size no picture can have, is an error.
class SimulatedScreenCapture final : public ScreenCapture {
public:
    // Sides beyond these are refused, as the system refuses an image it cannot allocate.
    static constexpr std::int64_t largestSide = 16384;
    static constexpr std::int64_t largestPixelCount = std::int64_t{8192} * 8192;

    // Pictures take their pixels from `pictureMemory`, the default heap when it is null.
    explicit SimulatedScreenCapture(std::shared_ptr<SimulatedDesktop> desktop,
                                    std::shared_ptr<std::pmr::memory_resource> pictureMemory = nullptr);

    // Granted until a test takes it away.
    void setScreenRecordingGranted(bool granted) { granted_.store(granted); }

    bool hasScreenRecordingAccess() override { return granted_.load(); }
    void requestShareableContent(bool onScreenWindowsOnly, ContentCompletion completion) override;
    ContentFilter filterForWindow(const CaptureWindow& window) override;
    ContentFilter filterForDisplay(const CaptureDisplay& display) override;
    void captureImage(const ContentFilter& filter, PixelSize size, ImageCompletion completion) override;

private:
    // What the requests complete with; they throw only when memory runs out.
    ShareableContent content(bool onScreenWindowsOnly) const;
    std::pair<std::optional<Image>, std::optional<CaptureFailure>> picture(const ContentFilter& filter,
                                                                           PixelSize size);

    std::shared_ptr<SimulatedDesktop> desktop_;
    const std::shared_ptr<std::pmr::memory_resource> pictureMemory_; // outlives the screen that uses it
    SimulatedScreen screen_;
    std::atomic<bool> granted_{true};
};

} // namespace kestrio::Platform
