/*
 * Table test for RoleNames::humanize. It removes one leading "AX", lowers the first letter and
 * applies a small set of whole-name aliases. A subrole that is present and not empty is humanized
 * the same way and takes the place of the role, so an AXStandardWindow subrole gives window and
 * AXTabButton gives tab.
 */
#include "KestrioMCPCore/Control/RoleNames.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(RoleNames, HumanizeTable) {
    struct Case {
        std::string role;
        std::optional<std::string> subrole;
        std::string word;
    };
    const Case cases[] = {
        {"AXButton", std::nullopt, "button"},
        {"AXRadioButton", std::nullopt, "radioButton"},
        {"AXWindow", "AXStandardWindow", "window"},
        {"AXWindow", "AXDialog", "dialog"},
        {"AXWindow", "", "window"},
        {"AXRadioButton", "AXTabButton", "tab"},
        {"AXOpaqueProviderList", std::nullopt, "tablist"},
        {"AX", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"iOSContentGroup", std::nullopt, "iOSContentGroup"},
        {"AXAXButton", std::nullopt, "aXButton"},             // one prefix only
        {"XStandardWindow", std::nullopt, "xStandardWindow"}, // aliases need the full name
        {"AXButton", "AXCloseButton", "closeButton"},
    };
    for (const Case& c : cases) {
        // Streaming the role names the failing row, since the table cases share one assertion.
        EXPECT_EQ(RoleNames::humanize(c.role, c.subrole), c.word) << c.role;
    }
    EXPECT_EQ(RoleNames::humanizeBaseRole("AXRadioButton"), "radioButton");
    EXPECT_EQ(RoleNames::humanizeBaseRole("AXStandardWindow"), "window");
    EXPECT_EQ(RoleNames::aliases().size(), 3u);
}
