#pragma once

#include "Platform/Pointer.h"

#include <mutex>
#include <vector>

namespace kestrio::TestSupport {

// A pointer the test places; records every warp.
class FakePointer final : public Platform::Pointer {
public:
    explicit FakePointer(std::optional<Platform::Point> at = Platform::Point{100, 100}) : at_(at) {}

    std::optional<Platform::Point> location() const override {
        std::lock_guard lock(mutex_);
        return at_;
    }
    void warp(Platform::Point point) override {
        std::lock_guard lock(mutex_);
        at_ = point;
        warps_.push_back(point);
    }

    // Where the user (or a tool) moves it, without counting as a warp.
    void moveTo(std::optional<Platform::Point> point) {
        std::lock_guard lock(mutex_);
        at_ = point;
    }
    std::vector<Platform::Point> warps() const {
        std::lock_guard lock(mutex_);
        return warps_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Platform::Point> at_;
    std::vector<Platform::Point> warps_;
};

} // namespace kestrio::TestSupport
