#pragma once

#include "Platform/Geometry.h"
#include "Platform/Image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// One display as the capture service lists it.
struct CaptureDisplay {
    std::uint32_t displayId = 0;
    Rect frame; // in global screen points
    // Pixels per point.
    double scale = 1;
    // The size the service reports for the display.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The screen's name as the user sees it, when it has one.
    std::optional<std::string> name;
};

// The app that owns a window.
struct CaptureApplication {
    std::string applicationName;
    std::string bundleIdentifier; // empty when the app has none
    std::int32_t processId = 0;
};

// One window as the capture service lists it.
struct CaptureWindow {
    std::uint32_t windowId = 0;
    Rect frame; // in global screen points
    std::optional<std::string> title;
    int windowLayer = 0;
    std::optional<CaptureApplication> owningApplication;
    bool isOnScreen = true;
};

// What may be captured, in the service's own order. Desktop windows (the wallpaper, desktop icons) are
// never listed.
struct ShareableContent {
    std::vector<CaptureWindow> windows;
    std::vector<CaptureDisplay> displays;
    // The number of the main display (the one with the menu bar) when the content was read.
    std::uint32_t mainDisplayId = 0;
};

// What one capture shows: a single window, whatever covers it, or a whole display with every window on
// it. The service fixes the area and its pixels per point when it makes the filter.
struct ContentFilter {
    enum class Kind { window, display };
    Kind kind = Kind::display;
    std::uint32_t targetId = 0; // the window's or the display's number
    Rect contentRect;           // in points
    float pointPixelScale = 1;
};

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// An error the capture service reports, with its description for people.
struct CaptureFailure {
    std::string description;
};

// The screen capture service, shaped like the system's asynchronous calls, callable from any thread. A
// request returns at once; its completion comes later, on any thread (or on the caller's, before the
// request returns), with a result, an error, both absent, or never at all. A completion is called at
// most once; it may come long after its caller stopped waiting, so it must own whatever it touches. No
// call throws: a backend that fails, out of memory included, completes without a result.
class ScreenCapture {
public:
    using ContentCompletion =
        std::function<void(std::optional<ShareableContent> content, std::optional<CaptureFailure> error)>;
    using ImageCompletion =
        std::function<void(std::optional<Image> image, std::optional<CaptureFailure> error)>;

    virtual ~ScreenCapture() = default;

    // Whether this process may record the screen. Never asks the user; immediate.
    virtual bool hasScreenRecordingAccess() = 0;

    // The windows and displays that may be captured; only windows on screen when asked.
    virtual void requestShareableContent(bool onScreenWindowsOnly, ContentCompletion completion) = 0;

    // A filter for one window alone (captured even when covered or off screen), or for a whole display
    // excluding no window. Immediate.
    virtual ContentFilter filterForWindow(const CaptureWindow& window) = 0;
    virtual ContentFilter filterForDisplay(const CaptureDisplay& display) = 0;

    // One still image of the filter's content, scaled to exactly `size` pixels.
    virtual void captureImage(const ContentFilter& filter, PixelSize size, ImageCompletion completion) = 0;
};

} // namespace kestrio::Platform
