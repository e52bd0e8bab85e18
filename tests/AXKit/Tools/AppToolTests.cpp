/*
 * Tests the "app" tool through AXToolFixture, which installs simulated apps on a fake desktop and
 * calls tools by name with JSON arguments. Each test starts a fresh fixture, launches apps, calls
 * "app", and compares the JSON answer or the desktop state afterwards. The cases cover identities
 * that name no running app, several equally good matches, when the app is brought to the front, a
 * window argument that fits several windows, and a window that does not answer while its app does.
 * launchWriter builds its own spec so that its windows carry chosen titles.
 */
#include "AXKit/AppResolver.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;
using TestSupport::holdsText;

// Installs and starts the Writer app with a window per title, each a little below the one before.
std::optional<std::int32_t> launchWriter(const AXToolFixture& fixture,
                                         const std::vector<std::string>& titles) {
    Platform::SimulatedAppSpec spec;
    spec.bundleId = "local.test.Writer";
    spec.name = "Writer";
    spec.bundlePath = "/Applications/Writer.app";
    for (const std::string& title : titles) {
        // The offset grows with the windows already pushed, so titles A, B, C land at (0,0),
        // (20,20) and (40,40), each 300 by 200.
        const double offset = 20.0 * static_cast<double>(spec.windows.size());
        spec.windows.push_back({title, {{offset, offset}, {300, 200}}});
    }
    fixture.desktop().install(spec);
    // An empty result means the launch failed; callers either assert on it or fall back to pid 0.
    return fixture.desktop().launch(spec.bundleId, {});
}

TEST(AppTool, ArgumentsThatNameNoAppAreAnsweredWithoutWalking) {
    const AXToolFixture fixture;
    fixture.launch("Notes");
    // A non-string identity (1234), a whitespace-only one and a missing one all give this same
    // answer, with no identity echoed back.
    const Json::Value missing = {{"success", false}, {"error", "missing_identity"}};
    EXPECT_EQ(fixture.call("app", {{"identity", 1234}}), missing);
    EXPECT_EQ(fixture.call("app", {{"identity", " \n "}}), missing);
    EXPECT_EQ(fixture.call("app"), missing);
    // A well-formed name that fits no running app echoes the identity and adds howToFix.
    EXPECT_EQ(
        fixture.call("app", {{"identity", "Mail"}}),
        (Json::Value{
            {"success", false},
            {"error", "no_match"},
            {"identity", "Mail"},
            {"howToFix", "Launch it first with launch_app, or pass a running app's name/bundle id/pid."}}));
    // No refs were handed out, which shows that none of these calls walked an app's tree.
    EXPECT_EQ(fixture.registry().referenceCount(), 0u);
}

TEST(AppTool, SeveralEquallyGoodAppsAreListedWithoutWindowTitles) {
    const AXToolFixture fixture;
    fixture.launch("Note A");
    fixture.launch("Note B");
    fixture.launch("Mail");
    // "note" fits "Note A" and "Note B" but not "Mail", so matched is 2.
    const Json::Value answer = fixture.call("app", {{"identity", "note"}, {"activate", false}});
    EXPECT_EQ(answer["error"], "ambiguous");
    EXPECT_EQ(answer["matched"], 2);
    ASSERT_EQ(answer["candidates"].size(), 2u);
    for (const Json::Value& candidate : answer["candidates"]) {
        // Each candidate has exactly three keys, so no window-title field is added to it.
        EXPECT_EQ(candidate.size(), 3u) << candidate;
    }
    EXPECT_TRUE(answer.contains("howToFix"));
}

TEST(AppTool, ActivatesUnlessToldFalse) {
    const AXToolFixture fixture;
    const auto notes = fixture.launch("Notes");
    const auto mail = fixture.launch("Mail");
    struct Case {
        Json::Value activate;
        std::int32_t frontmost;
    };
    // Only boolean false and the number 0 leave Mail in front; the string "no" and a missing
    // activate both bring Notes forward.
    const Case cases[] = {{false, mail.pid}, {0, mail.pid}, {"no", notes.pid}, {Json::Value(), notes.pid}};
    for (const Case& c : cases) {
        // Each round first brings Mail forward with a default call, so Mail is always frontmost
        // before the call that is checked.
        fixture.call("app", {{"identity", "Mail"}});
        Json::Value arguments = {{"identity", "Notes"}};
        // A null activate stands for "leave the key out", not for an explicit null.
        if (!c.activate.is_null()) {
            arguments["activate"] = c.activate;
        }
        EXPECT_EQ(fixture.call("app", arguments)["success"], true);
        EXPECT_EQ(fixture.desktop().frontmostPid(), c.frontmost) << c.activate;
    }
}

TEST(AppTool, AWindowArgumentThatFitsSeveralWindowsUsesTheFirstAndSaysSo) {
    const AXToolFixture fixture;
    ASSERT_TRUE(launchWriter(fixture, {"Untitled 1", "Untitled 2", "Untitled 3"}));
    // "Untitled" fits all three windows, and the first in window order wins; the answer explains
    // this in notes.
    const Json::Value answer = fixture.call("app", {{"identity", "Writer"}, {"window", "Untitled"}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["notes"],
              (Json::Value{"window \"Untitled\" fits 3 windows; using \"Untitled 1\". Pass a longer title to "
                           "choose a different one."}));
    // Found only through a window title: that window is the active one, with the warning.
    const Json::Value byTitle = fixture.call("app", {{"identity", "Untitled 3"}});
    EXPECT_EQ(byTitle["matchedBy"], "windowTitle");
    ASSERT_EQ(byTitle["notes"].size(), 1u);
    EXPECT_EQ(byTitle["notes"][0], AppResolver::windowTitleMatchWarning("Writer"));
    EXPECT_TRUE(holdsText(byTitle["summary"], "Untitled 3"));
}

TEST(AppTool, AWindowThatDoesNotAnswerIsListedWithItsContentToRetry) {
    const AXToolFixture fixture;
    const std::int32_t pid = launchWriter(fixture, {"Draft", "Notes"}).value_or(0);
    // Index 1 of the app root's children is the second window that launchWriter added.
    const Platform::SimulatedNodeId notes = fixture.ax().children(*fixture.ax().appRoot(pid))[1];
    Platform::SimulatedNodeBuilder(fixture.ax(), notes).add("AXButton").title("Send");
    // A huge latency makes this window time out while the app and its other window still answer.
    fixture.ax().setLatency(notes, 1e6);

    // The app answers, the Notes window does not: it is listed, and its content offered to load.
    const Json::Value answer = fixture.call("app", {{"identity", "Writer"}, {"activate", false}});
    const std::string ref = fixture.ref(notes);
    // The timed-out window is still listed with its ref, and it shows as "(untitled)" because its
    // title could not be read.
    EXPECT_TRUE(holdsText(answer["summary"], "\n  Window 2 [" + ref + "]: (untitled)\n"))
        << answer["summary"];
    EXPECT_NE(std::find(answer["guidance"].begin(), answer["guidance"].end(),
                        "  Window \"(untitled)\" [" + ref + "]: call expand(ref:\"" + ref +
                            "\")   window — more children not loaded"),
              answer["guidance"].end())
        << answer["guidance"];
    // control_app shows the same window as having more hidden.
    const Json::Value tree = fixture.call("control_app", {{"identity", "Writer"}});
    EXPECT_TRUE(holdsText(tree["hierarchy"], ref + " window [more hidden]")) << tree["hierarchy"];

    // Once it answers again, expanding it loads what it holds.
    fixture.ax().setLatency(notes, 0);
    const Json::Value expanded = fixture.call("expand", {{"ref", ref}});
    EXPECT_TRUE(holdsText(expanded["hierarchy"], "button \"Send\"")) << expanded;
}

} // namespace
} // namespace kestrio
