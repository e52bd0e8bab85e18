/*
 * Tests AppRenderer::render on a projected fixture app and on hand-built summaries. The golden
 * case compares the rendered text with a stored file, read through goldenText. The other cases
 * spell out the exact layout: a header line, the numbered window list, and the active window with
 * its group headings and entries. The text ends without a trailing newline.
 */
#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/Guidance/AppRenderer.h"

#include "Support/GoldenText.h"
#include "Support/GuidanceFixtures.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(AppRendererRender, GoldenSummaryOfAnAppWithEveryFeature) {
    const AppSummary summary =
        AppProjection::project(TestSupport::notesApp(), "Notes", 812, "com.example.notes", std::nullopt);
    const std::string text = AppRenderer::render(summary);
    // goldenText is given the actual text as well as the path of the expected file.
    EXPECT_EQ(text, TestSupport::goldenText("KestrioMCPCore/Guidance/golden/app_summary.txt", text));
}

TEST(AppRendererRender, NoWindowsNoMenusNoActiveWindow) {
    const AppSummary summary{"Calculator", 7, "", {}, {}, std::nullopt};
    // An empty bundle id still leaves the two spaces after the pid. Missing windows and a missing
    // active window each print "(none)".
    EXPECT_EQ(AppRenderer::render(summary),
              "App: Calculator  pid 7  \nWindows: (none)\nActive window: (none)");
}

TEST(AppRendererRender, WindowsWithoutAnActiveOneAndGroupHeadings) {
    // Windows are numbered from 1, and with no active window there is no group section.
    AppSummary summary{
        "X", -1, "b.x", {{"e2", "One", "One", false}, {"e3", "(untitled)", "", false}}, {}, std::nullopt};
    EXPECT_EQ(AppRenderer::render(summary), "App: X  pid -1  b.x\n"
                                            "Windows:\n"
                                            "  Window 1 [e2]: One\n"
                                            "  Window 2 [e3]: (untitled)\n"
                                            "Active window: (none)");

    // The ACTIVE marker comes from the isActive flag, so the flag and activeWindow are set
    // together here.
    summary.windows[1].isActive = true;
    summary.activeWindow = AppSummary::Window{
        "e3",
        "(untitled)",
        {
            {"Buttons", "Button", {{"e4", "OK", "OK"}, {"e5", "Cancel", std::nullopt}}, 3, 1, 61},
            {"Other", "Other", {}, 2, 0, 0},
            {"Text", "Text", {{"e9", "\"hi\"", "hi"}}, 0, 0, 1},
        }};
    // Each heading shows total in parentheses, then [+more] and [+unnamed] only when non-zero. A
    // group without entries still prints its heading. Entry details are printed as given, and each
    // group numbers its entries from 1.
    EXPECT_EQ(AppRenderer::render(summary), "App: X  pid -1  b.x\n"
                                            "Windows:\n"
                                            "  Window 1 [e2]: One\n"
                                            "  Window 2 ACTIVE [e3]: (untitled)\n"
                                            "Active window [e3]: (untitled)\n"
                                            "  Buttons (61) [+1 more] [+3 unnamed]:\n"
                                            "    Button 1 [e4]: OK\n"
                                            "    Button 2 [e5]: Cancel\n"
                                            "  Other (0) [+2 unnamed]:\n"
                                            "  Text (1):\n"
                                            "    Text 1 [e9]: \"hi\"");
}
