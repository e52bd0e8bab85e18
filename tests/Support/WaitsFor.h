#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kestrio::TestSupport {

// Whether `condition` came true within the limit, checked every few milliseconds; a failure says what
// was waited for. The limit is for a machine that is busy or sanitized: a test waits on what it needs,
// never for a fixed time.
inline testing::AssertionResult waitsFor(const std::string& what, const std::function<bool()>& condition,
                                         std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return testing::AssertionFailure() << "waited " << limit.count() << " s for " << what;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionSuccess();
}

} // namespace kestrio::TestSupport
