/*
 * Checks that QuiescenceConfig records with identical windows compare equal, that a change of one
 * in the first or last field makes them unequal, and that capMs keeps a negative value.
 */
#include "KestrioMCPCore/Acting/QuiescenceConfig.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(QuiescenceConfigRecord, ComparesAllThreeWindows) {
    const QuiescenceConfig standard{400, 3000, 3000};
    EXPECT_EQ(standard, (QuiescenceConfig{400, 3000, 3000}));
    EXPECT_NE(standard, (QuiescenceConfig{400, 3000, 2999}));
    EXPECT_NE(standard, (QuiescenceConfig{401, 3000, 3000}));
    QuiescenceConfig edited = standard;
    edited.capMs = -1; // stored as given
    EXPECT_EQ(edited.capMs, -1);
}
