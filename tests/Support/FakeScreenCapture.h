#pragma once

#include "Platform/ScreenCapture.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// A screen capture service whose answers a test scripts: each request goes to the test's handler,
// which may answer at once, later (on virtual time, on another thread) or never, or keep the
// completion to call after the caller has stopped waiting. Without a handler a request is kept
// unanswered. Filters give the frame at the scale a test sets.
class FakeScreenCapture final : public Platform::ScreenCapture {
public:
    std::function<void(bool onScreenWindowsOnly, ContentCompletion)> onContentRequest;
    std::function<void(const Platform::ContentFilter&, Platform::PixelSize, ImageCompletion)> onImageRequest;
    float windowScale = 2;
    std::atomic<bool> granted{true};

    bool hasScreenRecordingAccess() override { return granted.load(); }

    void requestShareableContent(bool onScreenWindowsOnly, ContentCompletion completion) override {
        if (onContentRequest) {
            onContentRequest(onScreenWindowsOnly, std::move(completion));
            return;
        }
        std::lock_guard lock(mutex_);
        heldContent_.push_back(std::move(completion));
    }

    Platform::ContentFilter filterForWindow(const Platform::CaptureWindow& window) override {
        return {Platform::ContentFilter::Kind::window, window.windowId, window.frame, windowScale};
    }

    Platform::ContentFilter filterForDisplay(const Platform::CaptureDisplay& display) override {
        return {Platform::ContentFilter::Kind::display, display.displayId, display.frame,
                static_cast<float>(display.scale)};
    }

    void captureImage(const Platform::ContentFilter& filter, Platform::PixelSize size,
                      ImageCompletion completion) override {
        {
            std::lock_guard lock(mutex_);
            requestedSizes_.push_back(size);
        }
        if (onImageRequest) {
            onImageRequest(filter, size, std::move(completion));
            return;
        }
        std::lock_guard lock(mutex_);
        heldImages_.push_back(std::move(completion));
    }

    std::vector<ContentCompletion> takeHeldContent() {
        std::lock_guard lock(mutex_);
        return std::exchange(heldContent_, {});
    }
    std::vector<ImageCompletion> takeHeldImages() {
        std::lock_guard lock(mutex_);
        return std::exchange(heldImages_, {});
    }
    std::vector<Platform::PixelSize> requestedSizes() const {
        std::lock_guard lock(mutex_);
        return requestedSizes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ContentCompletion> heldContent_;
    std::vector<ImageCompletion> heldImages_;
    std::vector<Platform::PixelSize> requestedSizes_;
};

} // namespace kestrio::TestSupport
