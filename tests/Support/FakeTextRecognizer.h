#pragma once

#include "Platform/TextRecognizer.h"

#include <mutex>

namespace kestrio::TestSupport {

// Answers every recognition with the result a test set, and counts the pictures it was shown.
class FakeTextRecognizer final : public Platform::TextRecognizer {
public:
    explicit FakeTextRecognizer(Platform::TextRecognition answer = Platform::TextRecognition::ofLines({}))
        : answer_(std::move(answer)) {}

    Platform::TextRecognition recognize(const Platform::Image&) override {
        std::lock_guard lock(mutex_);
        ++calls_;
        return answer_;
    }

    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    Platform::TextRecognition answer_;
    int calls_ = 0;
};

} // namespace kestrio::TestSupport
