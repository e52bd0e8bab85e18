/*
 * Turns the callback-based screen capture service into calls that block with a time limit. Each
 * call makes a ResultBox shared with its completion, starts the request and waits with
 * awaitDelivery on the injected clock. capture first derives the pixel size through outputSize and
 * fails before any request when there is none.
 */
#include "CaptureKit/SCKCapture.h"

#include "CaptureKit/CaptureError.h"
#include "Platform/OneShotBox.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrio::SCKCapture {

namespace {

// Values at or above 2^63 do not fit an int64, while -2^63 does, so the lower bound is inclusive.
constexpr double int64Limit = 9223372036854775808.0; // 2^63, exact in a double

template <typename Value> using ResultBox = Platform::OneShotBox<Value, Platform::CaptureFailure>;

std::optional<std::int64_t> roundedSide(double points, double scale) {
    // Rounding is half away from zero: 100.5 points at scale 2 give 201, and 0.2 points at scale 1
    // give 0, which the floor below raises to 1.
    const double pixels = std::round(points * scale);
    if (!std::isfinite(pixels) || pixels < -int64Limit || pixels >= int64Limit) {
        return std::nullopt;
    }
    // Zero and negative sides also become 1.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(pixels));
}

} // namespace

std::optional<Platform::PixelSize> outputSize(const Platform::Rect& contentRect, float pointPixelScale,
                                              std::optional<std::int64_t> maxDimension) {
    const double scale = static_cast<double>(pointPixelScale);
    const auto width = roundedSide(contentRect.size.width, scale);
    const auto height = roundedSide(contentRect.size.height, scale);
    if (!width || !height) {
        return std::nullopt;
    }
    const std::int64_t longest = std::max(*width, *height);
    // No limit, a non-positive one, or one at least the longer side leaves the size as computed.
    if (!maxDimension || *maxDimension <= 0 || *maxDimension >= longest) {
        return Platform::PixelSize{*width, *height};
    }
    // Both sides are at most the longest one, so the scaled sides fit as well.
    const double factor = static_cast<double>(*maxDimension) / static_cast<double>(longest);
    return Platform::PixelSize{*roundedSide(static_cast<double>(*width), factor),
                               *roundedSide(static_cast<double>(*height), factor)};
}

std::optional<Platform::ShareableContent> shareableContent(Platform::ScreenCapture& capture,
                                                           Platform::Clock& clock, bool onScreenWindowsOnly,
                                                           double timeoutSeconds) {
    const auto box = std::make_shared<ResultBox<Platform::ShareableContent>>();
    // The completion holds its own shared copy of the box, so a late delivery after the wait gave
    // up still has a box to write to.
    capture.requestShareableContent(onScreenWindowsOnly, [box](auto content, auto error) {
        box->deliver(std::move(content), std::move(error));
    });
    if (!Platform::awaitDelivery(*box, clock, timeoutSeconds)) {
        return std::nullopt;
    }
    // An error is not passed on; a completion with neither content nor error reads as nothing too.
    return std::move(box->value());
}

Captured capture(Platform::ScreenCapture& capture, Platform::Clock& clock,
                 const Platform::ContentFilter& filter, std::optional<std::int64_t> maxDimension,
                 double timeoutSeconds) {
    // One failure value serves an unusable size, a timeout and an answer with neither image nor
    // error.
    const Captured failed{std::nullopt, describe(CaptureError::captureFailed)};
    const auto size = outputSize(filter.contentRect, filter.pointPixelScale, maxDimension);
    if (!size) {
        return failed;
    }
    const auto box = std::make_shared<ResultBox<Platform::Image>>();
    capture.captureImage(filter, *size,
                         [box](auto image, auto error) { box->deliver(std::move(image), std::move(error)); });
    if (!Platform::awaitDelivery(*box, clock, timeoutSeconds)) {
        return failed;
    }
    // An image is taken even when an error came with it.
    if (box->value()) {
        return {std::move(box->value()), {}};
    }
    if (box->error()) {
        // The service's own description is passed on instead of the generic one.
        return {std::nullopt, box->error()->description};
    }
    return failed;
}

} // namespace kestrio::SCKCapture
