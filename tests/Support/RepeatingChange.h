#pragma once

#include "Platform/Simulated/SimulatedAccessibility.h"

#include <functional>
#include <utility>

namespace kestrio::TestSupport {

// A UI change that happens again every `period` seconds of virtual time, for ever: schedule it once
// with SimulatedAccessibility::scheduleAfter. Each run schedules a copy of itself, so nothing refers to
// itself and whatever is still pending goes with the backend.
struct RepeatingChange {
    std::function<void()> change;
    double period = 0.1;

    void operator()(Platform::SimulatedAccessibility& ax) const {
        change();
        ax.scheduleAfter(period, *this);
    }
};

} // namespace kestrio::TestSupport
