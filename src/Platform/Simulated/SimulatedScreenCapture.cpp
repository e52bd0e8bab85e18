/*
 * Serves screen capture requests from the simulated session. content lists the session's windows,
 * each with its owning app when one is found, and the fixed displays. The filters record what to
 * capture and at which scale. captureImage checks the requested size and has a SimulatedScreen
 * paint the window or display area. Both requests call their completion before returning and catch
 * std::exception, so a failed allocation still completes.
 */
#include "Platform/Simulated/SimulatedScreenCapture.h"

#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>
#include <exception>
#include <tuple>

namespace kestrio::Platform {

namespace {

constexpr const char* windowGone = "The window is no longer available.";
constexpr const char* unsupportedSize = "The requested image size is not supported.";

} // namespace

// The picture memory is kept here and is also handed, through memoryForPictures, to the screen
// that draws into it.
SimulatedScreenCapture::SimulatedScreenCapture(std::shared_ptr<SimulatedDesktop> desktop,
                                               std::shared_ptr<std::pmr::memory_resource> pictureMemory)
    : desktop_(std::move(desktop)), pictureMemory_(std::move(pictureMemory)),
      screen_(memoryForPictures(pictureMemory_)) {}

void SimulatedScreenCapture::requestShareableContent(bool onScreenWindowsOnly, ContentCompletion completion) {
    std::optional<ShareableContent> content;
    try {
        content = this->content(onScreenWindowsOnly);
    } catch (const std::exception&) {
        // Out of memory: completed without content.
    }
    // The completion runs exactly once and never gets an error; a failure shows only as missing
    // content.
    completion(std::move(content), std::nullopt);
}

ShareableContent SimulatedScreenCapture::content(bool onScreenWindowsOnly) const {
    const SimulatedDesktop::Session session = desktop_->session();
    ShareableContent content;
    for (const SimulatedWindow& window : session.windows) {
        if (onScreenWindowsOnly && !window.onScreen) {
            continue;
        }
        CaptureWindow listed;
        listed.windowId = window.windowId;
        listed.frame = window.frame;
        // An empty title is left unset rather than set to an empty string.
        if (!window.title.empty()) {
            listed.title = window.title;
        }
        listed.windowLayer = window.layer;
        listed.isOnScreen = window.onScreen;
        // The owner is found by pid among the session's apps. A window with no matching app gets
        // no owningApplication, and an app's missing name or bundle id becomes an empty string.
        const auto owner = std::find_if(session.apps.begin(), session.apps.end(),
                                        [&](const SimulatedApp& app) { return app.pid == window.ownerPid; });
        if (owner != session.apps.end()) {
            listed.owningApplication =
                CaptureApplication{owner->name.value_or(""), owner->bundleId.value_or(""), owner->pid};
        }
        content.windows.push_back(std::move(listed));
    }
    for (const SimulatedScreen::Display& display : SimulatedScreen::displays()) {
        // The pixel size is points times scale: 2880 × 1800 for the main display and 1920 × 1080
        // for the external one.
        content.displays.push_back({display.displayId, display.frame, display.scale,
                                    static_cast<std::int64_t>(display.frame.size.width * display.scale),
                                    static_cast<std::int64_t>(display.frame.size.height * display.scale),
                                    display.name});
    }
    content.mainDisplayId = SimulatedScreen::mainDisplayId;
    return content;
}

// The window's scale is that of the display holding most of its frame, as displayOf chooses it.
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
    std::optional<Image> image;
    std::optional<CaptureFailure> failure;
    try {
        std::tie(image, failure) = picture(filter, size);
    } catch (const std::exception&) {
        // Out of memory: completed with neither a picture nor an error.
    }
    completion(std::move(image), std::move(failure));
}

std::pair<std::optional<Image>, std::optional<CaptureFailure>>
SimulatedScreenCapture::picture(const ContentFilter& filter, PixelSize size) {
    // A side below 1 or above largestSide, or a total above largestPixelCount, fails before any
    // drawing.
    if (size.width < 1 || size.height < 1 || size.width > largestSide || size.height > largestSide ||
        size.width * size.height > largestPixelCount) {
        return {std::nullopt, CaptureFailure{unsupportedSize}};
    }
    if (filter.kind == ContentFilter::Kind::display) {
        // A display capture paints whatever area the filter's contentRect covers; the picture's
        // recorded texts are dropped.
        return {screen_.area(*desktop_, filter.contentRect, size).image, std::nullopt};
    }
    // A window capture looks the id up in the current window list, so a window closed since the
    // filter was made gives the windowGone failure.
    auto picture = screen_.window(*desktop_, filter.targetId, size);
    if (!picture) {
        return {std::nullopt, CaptureFailure{windowGone}};
    }
    return {std::move(picture->image), std::nullopt};
}

} // namespace kestrio::Platform
