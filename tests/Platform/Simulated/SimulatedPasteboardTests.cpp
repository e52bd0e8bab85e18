/*
 * Checks that the simulated pasteboard starts with no items and no plain text, that each clear and
 * each write advances the change count by one, and that written items keep their order. Plain text
 * reads the first string written until a clear empties it again.
 */
#include "Platform/Simulated/SimulatedPasteboard.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

TEST(SimulatedPasteboard, EveryClearAndWriteAdvancesTheChangeCountAndItemsKeepTheirOrder) {
    SimulatedPasteboard pasteboard;
    EXPECT_EQ(pasteboard.pasteboardItems(), std::vector<PasteboardItem>{});
    EXPECT_EQ(pasteboard.plainText(), std::nullopt);
    const std::int64_t start = pasteboard.changeCount();

    EXPECT_EQ(pasteboard.clearContents(), start + 1);
    EXPECT_TRUE(pasteboard.writeObjects({{{"public.png", "PNG"}}, {{"public.rtf", "{\\rtf}"}}}));
    EXPECT_TRUE(pasteboard.setString("hello", plainTextPasteboardType));
    EXPECT_TRUE(pasteboard.setString("later", plainTextPasteboardType));
    // One clear plus three writes after start gives start + 4; the two-object write counts once.
    EXPECT_EQ(pasteboard.changeCount(), start + 4);
    const std::vector<PasteboardItem> items = *pasteboard.pasteboardItems();
    // Two objects and two strings: each write adds items rather than replacing them.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (PasteboardItem{{"public.png", "PNG"}}));
    EXPECT_EQ(pasteboard.plainText(), "hello");

    EXPECT_EQ(pasteboard.clearContents(), start + 5);
    EXPECT_EQ(pasteboard.plainText(), std::nullopt);
}

} // namespace
} // namespace kestrio::Platform
