/*
 * Exercises ToolTimeout, which turns a requested wait into a bounded one. seconds subtracts a
 * reserve from the cap and clamps the result to between 0.1 and 50. ms clamps to between 100 and
 * 50000 milliseconds. withScopeCeiling runs a body with a lower cap on the waits computed inside
 * it, on the calling thread only, and restores the previous cap when the body returns or throws.
 * Because the ceiling has no getter, the tests observe it through the waits it produces.
 */
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kestrio;

namespace {

// The scope ceiling is observable only through the waits it caps.
double uncappedWait() {
    // Requests far more than any cap allows, with a zero default, so the result equals whatever
    // cap is in force: 50 with no scope, or else the scope ceiling.
    return ToolTimeout::seconds(1000.0, 0);
}

} // namespace

TEST(ToolTimeoutSeconds, KeepsEveryWaitWithinTheBudget) {
    struct Case {
        std::optional<double> ceiling;
        std::optional<double> requested;
        double defaultSeconds;
        double reserve;
        double expected;
    };
    // Traced examples: with no ceiling, reserve 20 leaves 50 − 20 = 30, which caps a request of
    // 40. A ceiling of 12 less reserve 2 gives 10, below the request of 30. A request of 10 with
    // reserve 50 leaves a cap of 0, raised to the 0.1 floor. A ceiling of 80 cannot lift a request
    // of 70 above the fixed 50.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 5, 20, 5},
        {std::nullopt, 40, 5, 20, 30},
        {std::nullopt, 0, 5, 20, 0.1},
        {std::nullopt, -3, 5, 20, 0.1},
        {std::nullopt, 120, 5, 0, 50},
        {std::nullopt, 10, 5, 50, 0.1},
        {std::nullopt, std::nullopt, 5, 80, 0.1},
        {12, 30, 5, 2, 10},
        {1, 30, 5, 2, 0.1},
        {-4, 30, 5, 0, 0.1},
        {80, 70, 5, 0, 50},
        {12, std::nullopt, 5, 0, 5},
    };
    for (const Case& c : cases) {
        const auto wait = [&] { return ToolTimeout::seconds(c.requested, c.defaultSeconds, c.reserve); };
        // The lambda is evaluated either inside the ceiling scope or bare, so one table covers
        // both paths.
        const double answer = c.ceiling ? ToolTimeout::withScopeCeiling(*c.ceiling, wait) : wait();
        EXPECT_DOUBLE_EQ(answer, c.expected) << "ceiling " << c.ceiling.value_or(-1) << " requested "
                                             << c.requested.value_or(-1) << " reserve " << c.reserve;
    }
}

TEST(ToolTimeoutMs, KeepsEveryWaitBetween100And50000) {
    struct Case {
        std::optional<double> ceiling;
        std::optional<std::int64_t> requested;
        std::int64_t expected;
    };
    // The ceiling is given in seconds and also bounds ms. A 2.5 s ceiling caps a 10000 ms request
    // at 2500, yet a 1234 ms request under that ceiling passes unchanged. Ceilings below 0.1 s
    // still yield the 100 ms floor.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 5000},
        {std::nullopt, 50, 100},
        {std::nullopt, 600000, 50000},
        {std::nullopt, -5, 100},
        {2.5, 10000, 2500},
        {0.05, 10000, 100},
        {0.05, std::nullopt, 100},
        {-1, 3000, 100},
        {900, 600000, 50000},
        {2.5, 1234, 1234},
    };
    for (const Case& c : cases) {
        const auto wait = [&] { return ToolTimeout::ms(c.requested, 5000); };
        EXPECT_EQ(c.ceiling ? ToolTimeout::withScopeCeiling(*c.ceiling, wait) : wait(), c.expected)
            << "ceiling " << c.ceiling.value_or(-1) << " requested " << c.requested.value_or(-1);
    }
}

TEST(ToolTimeoutScopeCeiling, NestsRestoresAndStaysOnItsThread) {
    EXPECT_EQ(uncappedWait(), 50);
    // Inside a ceiling of 20, the uncapped request drops to 20.
    ToolTimeout::withScopeCeiling(20, [] {
        EXPECT_EQ(uncappedWait(), 20);
        // An inner scope replaces the outer ceiling, higher or lower.
        ToolTimeout::withScopeCeiling(40, [] { EXPECT_EQ(uncappedWait(), 40); });
        ToolTimeout::withScopeCeiling(3, [] { EXPECT_EQ(uncappedWait(), 3); });
        // Leaving each inner scope puts back the outer ceiling of 20, not the default.
        EXPECT_EQ(uncappedWait(), 20);
        double elsewhere = 0;
        // A new thread starts without the ceiling, so the scope belongs to one thread.
        std::thread([&] { elsewhere = uncappedWait(); }).join();
        EXPECT_EQ(elsewhere, 50);
    });
    EXPECT_EQ(uncappedWait(), 50);
}

TEST(ToolTimeoutScopeCeiling, IsRestoredWhenTheBodyThrows) {
    // The ceiling of 2 must not leak out through the exception.
    EXPECT_THROW(ToolTimeout::withScopeCeiling(2, []() -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
    EXPECT_EQ(uncappedWait(), 50);
}

TEST(ToolTimeoutScopeCeiling, AnswersTheBodysResult) {
    // The body's return value, here a std::string, is passed back to the caller.
    EXPECT_EQ(ToolTimeout::withScopeCeiling(2, [] { return std::string("done"); }), "done");
}
