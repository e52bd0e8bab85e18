#pragma once

#include "Platform/Clock.h"
#include "Json/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrio::CaptureTools {

// The result the three screenshot tools share. The overall budget starts when the result is made; each
// target then gets an item, in target order: the tool captures it, unless less than a second of the
// budget is left, when it is skipped. One thread.
class ScreenshotResult {
public:
    static constexpr double budgetSeconds = 45;
    static constexpr double minimumSecondsToCapture = 1;
    static constexpr double maxSecondsPerCapture = 10;

    // How many targets were found and how many of them the tool's limit kept.
    struct Truncation {
        std::size_t matched = 0;
        std::size_t captured = 0;
    };

    explicit ScreenshotResult(const Platform::Clock& clock);

    double secondsLeft() const;
    // The time limit of one capture: what is left of the budget, at most 10 s.
    double captureTimeout() const;

    // Adds the target's item, made of its identity keys; `capture` sets the outcome keys ("success",
    // "path" or "error", and the recognition keys) unless the budget is spent.
    void add(Json::Value identity, const std::function<void(Json::Value& item)>& capture);

    // {"screenshots", "succeeded"}, with "guidance" (an ocr call for the first written file) when no
    // recognition was asked for, "truncated" when the limit dropped targets, and "budgetSkipped" when
    // the budget did; pretty-printed.
    std::string text(bool recognitionRequested, std::optional<Truncation> truncation = std::nullopt) const;

private:
    const Platform::Clock& clock_;
    const double deadline_;
    Json::Value items_ = Json::Value::array();
    std::size_t budgetSkipped_ = 0;
};

} // namespace kestrio::CaptureTools
