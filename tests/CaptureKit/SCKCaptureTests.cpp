/*
 * Tests the capture layer that waits on an asynchronous screen-capture service, covering output
 * pixel sizes, fetching shareable content and capturing an image within a timeout. A fake clock
 * supplies virtual time. Fixture helpers make the fake service schedule each answer on that clock
 * and deliver it from a separate thread. The tests pin down that a waiter takes the first answer
 * and gives up at the timeout. They also check that it ignores late and duplicate answers, and
 * that a late completion still writes into memory that is alive.
 */
#include "CaptureKit/CaptureError.h"
#include "CaptureKit/SCKCapture.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeScreenCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace kestrio {
namespace {

using Platform::PixelSize;
using Platform::Rect;

struct SizeCase {
    const char* name;
    Rect contentRect;
    float scale;
    std::optional<std::int64_t> maxDimension;
    std::optional<PixelSize> expected;
};

TEST(SCKCaptureOutputSize, FollowsTheSizeRulesAndTheirWorkedExamples) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Each side is the rectangle times the scale, rounded half away from zero and at least 1. So
    // 100.25 × 2 = 200.5 gives 201, and 10.75 × 2 = 21.5 gives 22. A positive maxDimension below
    // the longest side scales both sides in proportion: 1000 on 1600 × 1200 gives 1000 × 750, and
    // 1599 gives 1599 × 1199.25, rounded to 1199. Zero, negatives and a limit at or above the
    // longest side leave the full size. Infinite or NaN sides, a NaN scale and sides beyond 64
    // bits give nullopt.
    const SizeCase cases[] = {
        {"window at scale 2", {{0, 0}, {800, 600}}, 2, std::nullopt, PixelSize{1600, 1200}},
        {"scaled to 1000", {{0, 0}, {800, 600}}, 2, 1000, PixelSize{1000, 750}},
        {"2000 never enlarges", {{0, 0}, {800, 600}}, 2, 2000, PixelSize{1600, 1200}},
        {"0 is full size", {{0, 0}, {800, 600}}, 2, 0, PixelSize{1600, 1200}},
        {"negative is full size", {{0, 0}, {800, 600}}, 2, -3, PixelSize{1600, 1200}},
        {"equal to the longest side", {{0, 0}, {800, 600}}, 2, 1600, PixelSize{1600, 1200}},
        {"one below scales both", {{0, 0}, {800, 600}}, 2, 1599, PixelSize{1599, 1199}},
        {"display of 5120 x 2880 to 1280", {{0, 0}, {2560, 1440}}, 2, 1280, PixelSize{1280, 720}},
        {"a tiny rectangle is 1 x 1", {{0, 0}, {0.2, 0.2}}, 1, std::nullopt, PixelSize{1, 1}},
        {"halves round away from zero", {{0, 0}, {100.25, 10.75}}, 2, std::nullopt, PixelSize{201, 22}},
        {"a tall window scales by its height", {{0, 0}, {5, 2000}}, 1, 100, PixelSize{1, 100}},
        {"its width never reaches 0", {{0, 0}, {1, 4000}}, 1, 10, PixelSize{1, 10}},
        {"an empty rectangle is 1 x 1", {{0, 0}, {0, 0}}, 2, std::nullopt, PixelSize{1, 1}},
        {"a negative size is 1 x 1", {{0, 0}, {-50, 30}}, 1, std::nullopt, PixelSize{1, 30}},
        {"an infinite side fails", {{0, 0}, {infinity, 10}}, 1, std::nullopt, std::nullopt},
        {"a NaN side fails", {{0, 0}, {10, std::nan("")}}, 1, 5, std::nullopt},
        {"beyond 64 bits fails", {{0, 0}, {1e19, 10}}, 1, 100, std::nullopt},
        {"a NaN scale fails", {{0, 0}, {10, 10}}, std::nanf(""), std::nullopt, std::nullopt},
    };
    for (const SizeCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SCKCapture::outputSize(test.contentRect, test.scale, test.maxDimension), test.expected);
    }
}

// Answers on a thread of its own, as the system calls completions, and waits for it, so the answer is in
// the box when the virtual-time event that sent it returns.
template <typename Completion, typename... Answer>
void answerOnAnotherThread(Completion& completion, Answer&&... answer) {
    std::thread([&] { completion(std::forward<Answer>(answer)...); }).join();
}

class SCKCaptureTest : public ::testing::Test {
protected:
    Platform::FakeClock clock{1000.0};
    TestSupport::FakeScreenCapture service;
    const double start = clock.monotonicNow();

    // Every request is answered `delay` virtual seconds after it was made, from another thread.
    void answerContentAfter(double delay, std::optional<Platform::ShareableContent> content,
                            std::optional<Platform::CaptureFailure> error = std::nullopt) {
        // The handler copies content and error into the scheduled event, so they outlive this
        // helper and the answer is sent only when the clock reaches the delay.
        service.onContentRequest = [=, this](bool, Platform::ScreenCapture::ContentCompletion completion) {
            clock.scheduleAfter(delay, [=]() mutable { answerOnAnotherThread(completion, content, error); });
        };
    }
    void answerImagesAfter(double delay, std::optional<Platform::Image> image,
                           std::optional<Platform::CaptureFailure> error = std::nullopt) {
        service.onImageRequest = [=, this](const Platform::ContentFilter&, PixelSize,
                                           Platform::ScreenCapture::ImageCompletion completion) {
            clock.scheduleAfter(delay, [=]() mutable { answerOnAnotherThread(completion, image, error); });
        };
    }
    // Virtual seconds since the fixture started, used to check how long a call waited.
    double elapsed() const { return clock.monotonicNow() - start; }
};

Platform::ShareableContent oneWindowContent() {
    Platform::ShareableContent content;
    content.windows.push_back({});
    content.windows.back().windowId = 42;
    content.displays.push_back({});
    return content;
}

TEST_F(SCKCaptureTest, ContentAnsweredInTimeOnAnotherThreadIsReturned) {
    answerContentAfter(0.5, oneWindowContent());
    // The call waits on the fake clock only until the answer at 0.5 s, not for the whole 5 s
    // timeout.
    const auto content = SCKCapture::shareableContent(service, clock, true, 5);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->windows.at(0).windowId, 42u);
    EXPECT_NEAR(elapsed(), 0.5, 0.01);

    answerContentAfter(0.1, Platform::ShareableContent{});
    const auto empty = SCKCapture::shareableContent(service, clock, false, 5);
    ASSERT_TRUE(empty.has_value()); // nothing to capture is still an answer
    EXPECT_TRUE(empty->windows.empty());
}

TEST_F(SCKCaptureTest, ContentErrorsAndEmptyAnswersReadAsNothing) {
    // A service error and an answer with neither content nor error both come back as nullopt, with
    // nothing to tell them apart.
    answerContentAfter(0.1, std::nullopt, Platform::CaptureFailure{"Screen Recording is not allowed."});
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 5), std::nullopt);
    answerContentAfter(0.1, std::nullopt, std::nullopt);
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 5), std::nullopt);

    // A service that fails at once, on the caller's thread.
    service.onContentRequest = [](bool, auto completion) { completion(std::nullopt, std::nullopt); };
    // Here the completion runs before the request returns, and the call must still pick it up as
    // its answer.
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 5), std::nullopt);
}

TEST_F(SCKCaptureTest, NoAnswerEndsTheWaitAtTheTimeout) {
    // No handler is set in this test, so nothing answers and the full 5 s passes on the fake
    // clock.
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 5), std::nullopt);
    EXPECT_NEAR(elapsed(), 5.0, 0.003);
    // A negative, zero or NaN timeout gives nullopt at once, without advancing the clock.
    for (const double broken : {-1.0, 0.0, std::nan("")}) {
        const double before = clock.monotonicNow();
        EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, broken), std::nullopt);
        EXPECT_EQ(clock.monotonicNow(), before);
    }
}

// The answer comes after the waiter has given up: the caller's result stands and the late completion
// writes into a box that only it still holds (AddressSanitizer checks the memory).
TEST_F(SCKCaptureTest, AnAnswerAfterTheTimeoutIsDropped) {
    // The answer is due at 6 s, after the 5 s wait ends. Advancing 2 more seconds delivers it to a
    // waiter that has already returned.
    answerContentAfter(6, oneWindowContent());
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 5), std::nullopt);
    clock.advance(2); // the late answer arrives now

    // With no handler the fake keeps each completion. They are called later from another thread,
    // after the call that made them has returned.
    service.onContentRequest = nullptr;
    EXPECT_EQ(SCKCapture::shareableContent(service, clock, false, 1), std::nullopt);
    for (auto& completion : service.takeHeldContent()) {
        std::thread([completion = std::move(completion)] {
            completion(oneWindowContent(), std::nullopt);
        }).join();
    }

    service.onImageRequest = nullptr;
    // The same late delivery for an image capture, with a 1 s timeout and a default filter.
    EXPECT_FALSE(SCKCapture::capture(service, clock, {}, std::nullopt, 1).image.has_value());
    auto held = service.takeHeldImages();
    ASSERT_EQ(held.size(), 1u);
    std::thread late([completion = std::move(held[0])] { completion(Platform::Image(4, 4), std::nullopt); });
    late.join();
}

TEST_F(SCKCaptureTest, TheFirstOfTwoAnswersCounts) {
    service.onContentRequest = [](bool, Platform::ScreenCapture::ContentCompletion completion) {
        // Only the first completion counts. The second, with empty content, is ignored, so one
        // window is seen.
        completion(oneWindowContent(), std::nullopt);
        completion(Platform::ShareableContent{}, std::nullopt);
    };
    const auto content = SCKCapture::shareableContent(service, clock, false, 5);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->windows.size(), 1u);
    EXPECT_EQ(elapsed(), 0.0); // answered before the request returned: no wait at all
}

TEST_F(SCKCaptureTest, AnImageComesAtItsOutputSize) {
    answerImagesAfter(0.2, Platform::Image(1000, 750));
    // The filter's 800 × 600 rectangle at scale 2, with a maximum of 1000, gives the single 1000 ×
    // 750 request checked below.
    const Platform::ContentFilter window{Platform::ContentFilter::Kind::window, 7, {{10, 20}, {800, 600}}, 2};
    const auto captured = SCKCapture::capture(service, clock, window, 1000, 10);
    ASSERT_TRUE(captured.image.has_value());
    EXPECT_EQ(captured.image->width, 1000u);
    EXPECT_EQ(service.requestedSizes(), (std::vector<PixelSize>{{1000, 750}}));
}

TEST_F(SCKCaptureTest, CaptureFailuresCarryTheServicesErrorOrTheCaptureError) {
    // The capture error's description is pinned word for word, because it is the failure text used
    // whenever the service gives no message.
    const std::string captureFailed = describe(CaptureError::captureFailed);
    EXPECT_EQ(captureFailed, "The operation could not be completed. (CaptureKit.CaptureError error 0.)");
    const Platform::ContentFilter display{
        Platform::ContentFilter::Kind::display, 1, {{0, 0}, {1440, 900}}, 2};

    // A service failure's own message becomes the capture failure.
    answerImagesAfter(0.2, std::nullopt, Platform::CaptureFailure{"The display was disconnected."});
    EXPECT_EQ(SCKCapture::capture(service, clock, display, std::nullopt, 10).failure,
              "The display was disconnected.");

    // An answer with no image and no error falls back to the capture error text.
    answerImagesAfter(0.2, std::nullopt, std::nullopt);
    EXPECT_EQ(SCKCapture::capture(service, clock, display, std::nullopt, 10).failure, captureFailed);

    // An answer at 11 s misses the 10 s timeout, so the capture fails after exactly the timeout,
    // with the capture error text.
    answerImagesAfter(11, Platform::Image(2, 2));
    const double before = clock.monotonicNow();
    const auto late = SCKCapture::capture(service, clock, display, std::nullopt, 10);
    EXPECT_FALSE(late.image.has_value());
    EXPECT_EQ(late.failure, captureFailed);
    EXPECT_NEAR(clock.monotonicNow() - before, 10.0, 0.003);

    // A size that cannot be had is a failure before anything is asked.
    const std::size_t asked = service.requestedSizes().size();
    const Platform::ContentFilter huge{Platform::ContentFilter::Kind::display, 1, {{0, 0}, {1e300, 1}}, 2};
    EXPECT_EQ(SCKCapture::capture(service, clock, huge, std::nullopt, 10).failure, captureFailed);
    // The count of requested sizes is unchanged, so the service was never asked.
    EXPECT_EQ(service.requestedSizes().size(), asked);
}

} // namespace
} // namespace kestrio
