/*
 * Collects one JSON item per screenshot target under a single time budget and renders the shared
 * answer. The constructor fixes the deadline. The tool asks captureTimeout for each capture's
 * limit and passes each target to add, which either runs the capture or marks it skipped. text
 * comes last and counts successes, then attaches guidance, truncation and skip counts.
 */
#include "CaptureKit/ScreenshotResult.h"

#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <algorithm>

namespace kestrio::CaptureTools {

namespace {

constexpr const char* budgetExceeded = "skipped: overall capture budget exceeded";
constexpr const char* ocrPurpose = "read the text in that image (Vision), no grant needed";

} // namespace

ScreenshotResult::ScreenshotResult(const Platform::Clock& clock)
    : clock_(clock), deadline_(clock.monotonicNow() + budgetSeconds) {}

double ScreenshotResult::secondsLeft() const {
    // The clock is monotonic, so wall-clock changes do not stretch or shrink the budget; the value
    // goes negative once the deadline passes.
    return deadline_ - clock_.monotonicNow();
}

double ScreenshotResult::captureTimeout() const {
    // Example: 4.2 s left gives 4.2; 30 s left gives the 10 s cap.
    return std::min(secondsLeft(), maxSecondsPerCapture);
}

void ScreenshotResult::add(Json::Value identity, const std::function<void(Json::Value& item)>& capture) {
    Json::Value item = std::move(identity);
    if (secondsLeft() < minimumSecondsToCapture) {
        item["success"] = false;
        item["error"] = budgetExceeded;
        ++budgetSkipped_;
    } else {
        capture(item);
    }
    // Skipped targets are still appended, which keeps the items in target order.
    items_.push_back(std::move(item));
}

std::string ScreenshotResult::text(bool recognitionRequested, std::optional<Truncation> truncation) const {
    const auto succeeded = std::count_if(items_.begin(), items_.end(), [](const Json::Value& item) {
        return item.value("success", false) == true;
    });
    Json::Value result{{"screenshots", items_}, {"succeeded", succeeded}};
    const auto written = std::find_if(items_.begin(), items_.end(),
                                      [](const Json::Value& item) { return item.contains("path"); });
    if (!recognitionRequested && written != items_.end()) {
        const std::string path = (*written)["path"].get<std::string>();
        result["guidance"] = Guidance::forListing({{"ocr(path: \"" + path + "\")", ocrPurpose}});
    }
    // Example: 12 matched and 10 captured gives dropped 2; equal counts add no key.
    if (truncation && truncation->matched > truncation->captured) {
        result["truncated"] = {{"matched", truncation->matched},
                               {"captured", truncation->captured},
                               {"dropped", truncation->matched - truncation->captured}};
    }
    if (budgetSkipped_ > 0) {
        result["budgetSkipped"] = budgetSkipped_;
    }
    return JSONText::from(result);
}

} // namespace kestrio::CaptureTools
