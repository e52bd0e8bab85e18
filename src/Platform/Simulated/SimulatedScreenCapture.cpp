#include "Platform/Simulated/SimulatedScreenCapture.h"

#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>

namespace kestrio::Platform {

namespace {

constexpr const char* windowGone = "The window is no longer available.";
constexpr const char* unsupportedSize = "The requested image size is not supported.";

} // namespace

SimulatedScreenCapture::SimulatedScreenCapture(std::shared_ptr<SimulatedDesktop> desktop)
    : desktop_(std::move(desktop)) {}

void SimulatedScreenCapture::requestShareableContent(bool onScreenWindowsOnly, ContentCompletion completion) {
    const SimulatedDesktop::Session session = desktop_->session();
    ShareableContent content;
    for (const SimulatedWindow& window : session.windows) {
        if (onScreenWindowsOnly && !window.onScreen) {
            continue;
        }
        CaptureWindow listed;
        listed.windowId = window.windowId;
        listed.frame = window.frame;
        if (!window.title.empty()) {
            listed.title = window.title;
        }
        listed.windowLayer = window.layer;
        listed.isOnScreen = window.onScreen;
        const auto owner = std::find_if(session.apps.begin(), session.apps.end(),
                                        [&](const SimulatedApp& app) { return app.pid == window.ownerPid; });
        if (owner != session.apps.end()) {
            listed.owningApplication =
                CaptureApplication{owner->name.value_or(""), owner->bundleId.value_or(""), owner->pid};
        }
        content.windows.push_back(std::move(listed));
    }
    for (const SimulatedScreen::Display& display : SimulatedScreen::displays()) {
        content.displays.push_back({display.displayId, display.frame, display.scale,
                                    static_cast<std::int64_t>(display.frame.size.width * display.scale),
                                    static_cast<std::int64_t>(display.frame.size.height * display.scale),
                                    display.name});
    }
    content.mainDisplayId = SimulatedScreen::mainDisplayId;
    completion(std::move(content), std::nullopt);
}

ContentFilter SimulatedScreenCapture::filterForWindow(const CaptureWindow& window) {
    return {ContentFilter::Kind::window, window.windowId, window.frame,
            static_cast<float>(SimulatedScreen::displayOf(window.frame).scale)};
}

ContentFilter SimulatedScreenCapture::filterForDisplay(const CaptureDisplay& display) {
    return {ContentFilter::Kind::display, display.displayId, display.frame,
            static_cast<float>(display.scale)};
}

void SimulatedScreenCapture::captureImage(const ContentFilter& filter, PixelSize size,
                                          ImageCompletion completion) {
    if (size.width < 1 || size.height < 1 || size.width > largestSide || size.height > largestSide ||
        size.width * size.height > largestPixelCount) {
        completion(std::nullopt, CaptureFailure{unsupportedSize});
        return;
    }
    if (filter.kind == ContentFilter::Kind::display) {
        completion(screen_.area(*desktop_, filter.contentRect, size).image, std::nullopt);
        return;
    }
    auto picture = screen_.window(*desktop_, filter.targetId, size);
    if (!picture) {
        completion(std::nullopt, CaptureFailure{windowGone});
        return;
    }
    completion(std::move(picture->image), std::nullopt);
}

} // namespace kestrio::Platform
