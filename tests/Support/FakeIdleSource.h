#pragma once

#include "Platform/WindowServer.h"

#include <map>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// An idle source answering set values per event type (a large idle for every other type) and no
// window list.
class FakeIdleSource final : public Platform::WindowServer {
public:
    std::map<int, double> idle;
    double otherwise = 1000;

    double secondsSinceLastEvent(int eventType) const override {
        const auto found = idle.find(eventType);
        return found == idle.end() ? otherwise : found->second;
    }
    std::optional<std::vector<Platform::WindowInfo>> windowList(Platform::WindowListOption) const override {
        return std::nullopt;
    }
};

} // namespace kestrio::TestSupport
