#include "CaptureKit/SCKCapture.h"

#include "CaptureKit/CaptureError.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

namespace kestrio::SCKCapture {

namespace {

// How often a waiter looks into its box: small beside any capture, and free on virtual time.
constexpr double pollSeconds = 0.002;
// Far beyond any wait the tools ask for; keeps the deadline arithmetic finite.
constexpr double longestWaitSeconds = 1e7;
constexpr double int64Limit = 9223372036854775808.0; // 2^63, exact in a double

// The one answer of one request. The completion writes it at most once; the waiter reads it only after
// seeing it delivered in time, and after giving up it cancels the box so that a late answer is dropped
// unread. Both hold the box, so whichever finishes last frees it.
template <typename Value> class ResultBox {
public:
    void deliver(std::optional<Value> value, std::optional<Platform::CaptureFailure> error) {
        if (cancelled_.load()) {
            return;
        }
        std::lock_guard lock(mutex_);
        if (delivered_) {
            return;
        }
        value_ = std::move(value);
        error_ = std::move(error);
        delivered_ = true;
    }

    bool isDelivered() const {
        std::lock_guard lock(mutex_);
        return delivered_;
    }

    void cancel() { cancelled_.store(true); }

    // Only after the answer was seen delivered.
    std::optional<Value>& value() { return value_; }
    std::optional<Platform::CaptureFailure>& error() { return error_; }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    bool delivered_ = false;
    std::optional<Value> value_;
    std::optional<Platform::CaptureFailure> error_;
};

// Waits on the clock until the box holds its answer or the time is up; whether the answer came in time.
// A box that times out is cancelled.
template <typename Value>
bool awaitAnswer(ResultBox<Value>& box, Platform::Clock& clock, double timeoutSeconds) {
    const double bounded =
        std::isnan(timeoutSeconds) ? 0.0 : std::clamp(timeoutSeconds, 0.0, longestWaitSeconds);
    const double deadline = clock.monotonicNow() + bounded;
    while (!box.isDelivered()) {
        const double left = deadline - clock.monotonicNow();
        if (!(left > 0)) {
            if (box.isDelivered()) {
                break;
            }
            box.cancel();
            return false;
        }
        clock.sleepFor(std::min(pollSeconds, left));
    }
    return true;
}

std::optional<std::int64_t> roundedSide(double points, double scale) {
    const double pixels = std::round(points * scale);
    if (!std::isfinite(pixels) || pixels < -int64Limit || pixels >= int64Limit) {
        return std::nullopt;
    }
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
    try {
        capture.requestShareableContent(onScreenWindowsOnly, [box](auto content, auto error) {
            box->deliver(std::move(content), std::move(error));
        });
    } catch (const std::exception&) {
        return std::nullopt; // the request never left: as if the service failed
    }
    if (!awaitAnswer(*box, clock, timeoutSeconds)) {
        return std::nullopt;
    }
    // An error is not passed on; a completion with neither content nor error reads as nothing too.
    return std::move(box->value());
}

Captured capture(Platform::ScreenCapture& capture, Platform::Clock& clock,
                 const Platform::ContentFilter& filter, std::optional<std::int64_t> maxDimension,
                 double timeoutSeconds) {
    const Captured failed{std::nullopt, describe(CaptureError::captureFailed)};
    const auto size = outputSize(filter.contentRect, filter.pointPixelScale, maxDimension);
    if (!size) {
        return failed;
    }
    const auto box = std::make_shared<ResultBox<Platform::Image>>();
    try {
        capture.captureImage(filter, *size, [box](auto image, auto error) {
            box->deliver(std::move(image), std::move(error));
        });
    } catch (const std::exception&) {
        return failed;
    }
    if (!awaitAnswer(*box, clock, timeoutSeconds)) {
        return failed;
    }
    if (box->value()) {
        return {std::move(box->value()), {}};
    }
    if (box->error()) {
        return {std::nullopt, box->error()->description};
    }
    return failed;
}

} // namespace kestrio::SCKCapture
