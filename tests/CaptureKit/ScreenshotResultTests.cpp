/*
 * Tests ScreenshotResult, which runs each target's capture step under an overall time budget kept
 * on a virtual clock and collects one item per target in the order added. It renders everything as
 * JSON text with the success count, an OCR suggestion, and counts of truncated and budget-skipped
 * targets. The capturing helper builds steps that spend virtual time and then write a path or a
 * failure into the item. parsed turns the rendered text back into a value, so tests compare
 * content rather than layout.
 */
#include "CaptureKit/ScreenshotResult.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Platform/Simulated/FakeClock.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using CaptureTools::ScreenshotResult;
using Json::Value;

// The result is dereferenced without a check, so the text must parse as a JSON object.
Value parsed(const std::string& text) {
    return *JSONText::object(text);
}

// A capture step that takes `seconds` of virtual time and writes a file (or fails).
std::function<void(Value&)> capturing(Platform::FakeClock& clock, double seconds,
                                      std::optional<std::string> path) {
    // The clock is captured by reference, so it must outlive the returned step.
    return [&clock, seconds, path](Value& item) {
        clock.sleepFor(seconds);
        item["success"] = path.has_value();
        if (path) {
            item["path"] = *path;
        } else {
            item["error"] = "capture_failed: The display was disconnected.";
        }
    };
}

TEST(ScreenshotResult, ItemsInTargetOrderWithTheOcrSuggestionForTheFirstFile) {
    Platform::FakeClock clock;
    ScreenshotResult result(clock);
    result.add(Value{{"displayId", 1}}, capturing(clock, 0.1, std::nullopt));
    result.add(Value{{"displayId", 2}}, capturing(clock, 0.1, "/tmp/display_2_AB.png"));
    result.add(Value{{"displayId", 3}}, capturing(clock, 0.1, "/tmp/display_3_CD.png"));

    const Value answer = parsed(result.text(false));
    EXPECT_EQ(answer["succeeded"], 2);
    ASSERT_EQ(answer["screenshots"].size(), 3u);
    EXPECT_EQ(answer["screenshots"][0], (Value{{"displayId", 1},
                                               {"success", false},
                                               {"error", "capture_failed: The display was disconnected."}}));
    EXPECT_EQ(answer["screenshots"][2]["displayId"], 3);
    // The suggestion names the first written file, display 2, because display 1 failed and wrote
    // none.
    EXPECT_EQ(answer["guidance"],
              Value(Guidance::forListing({{R"(ocr(path: "/tmp/display_2_AB.png"))",
                                           "read the text in that image (Vision), no grant needed"}})));
    EXPECT_FALSE(answer.contains("truncated"));
    EXPECT_FALSE(answer.contains("budgetSkipped"));

    EXPECT_FALSE(parsed(result.text(true)).contains("guidance")); // recognition was asked for
}

TEST(ScreenshotResult, NoWrittenFileMeansNoGuidance) {
    Platform::FakeClock clock;
    ScreenshotResult result(clock);
    result.add(Value{{"udid", "A"}}, capturing(clock, 0, std::nullopt));
    // With no written file, neither guidance nor truncation keys appear, only the items and a zero
    // count.
    EXPECT_EQ(parsed(result.text(false)),
              (Value{{"screenshots",
                      Value::array({Value{{"udid", "A"},
                                          {"success", false},
                                          {"error", "capture_failed: The display was disconnected."}}})},
                     {"succeeded", 0}}));
}

TEST(ScreenshotResult, TruncationIsReportedOnlyWhenTheLimitDroppedTargets) {
    Platform::FakeClock clock;
    ScreenshotResult result(clock);
    // Truncation holds the matched count and the captured count: 12 matched and 5 captured report
    // 7 dropped.
    EXPECT_EQ(parsed(result.text(false, ScreenshotResult::Truncation{12, 5}))["truncated"],
              (Value{{"captured", 5}, {"dropped", 7}, {"matched", 12}}));
    // When every match was captured, nothing was dropped and the key is left out.
    EXPECT_FALSE(parsed(result.text(false, ScreenshotResult::Truncation{3, 3})).contains("truncated"));
}

// The budget runs from the result's start: a target is captured while at least a second is left.
TEST(ScreenshotResult, TargetsPastTheBudgetAreSkippedAndCounted) {
    Platform::FakeClock clock;
    ScreenshotResult result(clock);
    // At the start, the per-capture timeout is 10 seconds.
    EXPECT_EQ(result.captureTimeout(), 10);
    int captured = 0;
    const auto slow = [&](Value& item) {
        ++captured;
        clock.sleepFor(15);
        item["success"] = true;
        item["path"] = "/tmp/x.png";
    };
    for (int target = 0; target < 5; ++target) {
        result.add(Value{{"windowId", target}}, slow);
    }
    EXPECT_EQ(captured, 3); // at 0, 15 and 30 s; at 45 s nothing is left
    const Value answer = parsed(result.text(false));
    // Skipped targets still get an item carrying the skip error, and they count toward
    // budgetSkipped but not succeeded.
    EXPECT_EQ(answer["budgetSkipped"], 2);
    EXPECT_EQ(answer["succeeded"], 3);
    EXPECT_EQ(
        answer["screenshots"][4],
        (Value{{"windowId", 4}, {"success", false}, {"error", "skipped: overall capture budget exceeded"}}));
}

TEST(ScreenshotResult, OneSecondLeftStillCapturesAndTheTimeoutShrinksWithTheBudget) {
    Platform::FakeClock clock;
    ScreenshotResult result(clock);
    clock.advance(40);
    // At 40 s only 5 s of the budget remain, so the timeout shrinks to that.
    EXPECT_EQ(result.captureTimeout(), 5);
    // At 44 s exactly one second is left, which still allows a capture.
    clock.advance(4);
    bool ran = false;
    result.add(Value::object(), [&](Value& item) {
        ran = true;
        item["success"] = false;
    });
    EXPECT_TRUE(ran);
    // At 44.001 s less than a second is left, so the step must not run and the target counts as
    // skipped.
    clock.advance(0.001);
    result.add(Value::object(), [&](Value&) { FAIL() << "captured with less than a second left"; });
    EXPECT_EQ(parsed(result.text(false))["budgetSkipped"], 1);
}

} // namespace
} // namespace kestrio
