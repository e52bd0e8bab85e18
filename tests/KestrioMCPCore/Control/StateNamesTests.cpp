/*
 * StateNames::render turns boolean attributes into sorted state words. A true attribute gives its
 * humanized name, a false AXEnabled gives "disabled", and AXDisclosing or any other false
 * attribute gives nothing. The last case shows that the role aliases are not applied here.
 */
#include "KestrioMCPCore/Control/StateNames.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(StateNames, WordsFromBooleanAttributes) {
    EXPECT_EQ(StateNames::render({{"AXEnabled", false},
                                  {"AXFocused", true},
                                  {"AXDisclosing", true},
                                  {"AXMain", false},
                                  {"AXSelected", true}}),
              (std::vector<std::string>{"disabled", "focused", "selected"}));
    EXPECT_TRUE(StateNames::render({{"AXEnabled", true}}).empty());
    EXPECT_TRUE(StateNames::render({{"AXDisclosing", false}}).empty());
    // Sorted as plain text: upper case before lower case.
    EXPECT_EQ(
        StateNames::render({{"AXZoomed", true}, {"AXExpanded", true}, {"Hot", true}, {"AXMinimized", true}}),
        (std::vector<std::string>{"expanded", "hot", "minimized", "zoomed"}));
    // The type words' aliases play no part in state words.
    EXPECT_EQ(StateNames::render({{"AXTabButton", true}, {"AXStandardWindow", true}}),
              (std::vector<std::string>{"standardWindow", "tabButton"}));
}
