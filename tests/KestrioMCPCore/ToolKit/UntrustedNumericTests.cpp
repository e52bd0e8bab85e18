/*
 * Checks UntrustedNumeric::toInt, which turns an arbitrary double into an optional 64-bit integer.
 * Fractions truncate toward zero, NaN and infinity give no value, and anything beyond the int64
 * range saturates to the nearest limit.
 */
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

TEST(UntrustedNumericToInt, TruncatesAndSaturates) {
    constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
    constexpr auto minInt = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(UntrustedNumeric::toInt(3.9), 3);
    EXPECT_EQ(UntrustedNumeric::toInt(-3.9), -3);
    EXPECT_FALSE(UntrustedNumeric::toInt(std::nan("")));
    EXPECT_FALSE(UntrustedNumeric::toInt(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(UntrustedNumeric::toInt(1e19), maxInt);
    EXPECT_EQ(UntrustedNumeric::toInt(-1e19), minInt);
    EXPECT_EQ(UntrustedNumeric::toInt(-9223372036854775808.0), minInt);
    // 2^63 is one past the largest int64, so it saturates instead of wrapping.
    EXPECT_EQ(UntrustedNumeric::toInt(9223372036854775808.0), maxInt);
}
