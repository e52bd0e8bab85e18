#include "AXKit/AppResolver.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

bool contains(const Json::Value& text, std::string_view part) {
    return text.get<std::string>().find(part) != std::string::npos;
}

TEST(AppTool, ArgumentsThatNameNoAppAreAnsweredWithoutWalking) {
    const AXToolFixture fixture;
    fixture.launch("Notes");
    const Json::Value missing = {{"success", false}, {"error", "missing_identity"}};
    EXPECT_EQ(fixture.call("app", {{"identity", 1234}}), missing);
    EXPECT_EQ(fixture.call("app", {{"identity", " \n "}}), missing);
    EXPECT_EQ(fixture.call("app"), missing);
    EXPECT_EQ(
        fixture.call("app", {{"identity", "Mail"}}),
        (Json::Value{
            {"success", false},
            {"error", "no_match"},
            {"identity", "Mail"},
            {"howToFix", "Launch it first with launch_app, or pass a running app's name/bundle id/pid."}}));
    EXPECT_EQ(fixture.registry().referenceCount(), 0u);
}

TEST(AppTool, SeveralEquallyGoodAppsAreListedWithoutWindowTitles) {
    const AXToolFixture fixture;
    fixture.launch("Note A");
    fixture.launch("Note B");
    fixture.launch("Mail");
    const Json::Value answer = fixture.call("app", {{"identity", "note"}, {"activate", false}});
    EXPECT_EQ(answer["error"], "ambiguous");
    EXPECT_EQ(answer["matched"], 2);
    ASSERT_EQ(answer["candidates"].size(), 2u);
    for (const Json::Value& candidate : answer["candidates"]) {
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
    const Case cases[] = {{false, mail.pid}, {0, mail.pid}, {"no", notes.pid}, {Json::Value(), notes.pid}};
    for (const Case& c : cases) {
        fixture.call("app", {{"identity", "Mail"}});
        Json::Value arguments = {{"identity", "Notes"}};
        if (!c.activate.is_null()) {
            arguments["activate"] = c.activate;
        }
        EXPECT_EQ(fixture.call("app", arguments)["success"], true);
        EXPECT_EQ(fixture.desktop().frontmostPid(), c.frontmost) << c.activate;
    }
}

TEST(AppTool, AWindowArgumentThatFitsSeveralWindowsUsesTheFirstAndSaysSo) {
    const AXToolFixture fixture;
    Platform::SimulatedAppSpec spec;
    spec.bundleId = "local.test.Writer";
    spec.name = "Writer";
    spec.bundlePath = "/Applications/Writer.app";
    spec.windows = {{"Untitled 1", {{0, 0}, {300, 200}}},
                    {"Untitled 2", {{20, 20}, {300, 200}}},
                    {"Untitled 3", {{40, 40}, {300, 200}}}};
    fixture.desktop().install(spec);
    ASSERT_TRUE(fixture.desktop().launch(spec.bundleId, {}));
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
    EXPECT_TRUE(contains(byTitle["summary"], "Untitled 3"));
}

} // namespace
} // namespace kestrio
