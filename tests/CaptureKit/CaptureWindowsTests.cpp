/*
 * Tests which listed windows become capture candidates and how candidates are sorted. listedWindow
 * gives an app, when there is one, the bundle id "local.test." plus its name and the pid 500 plus
 * the window id. So the pids and bundle ids in the cases follow from the ids. Candidates must have
 * an owning app, a title matching any title filter, and an app matching the app filter. They must
 * also be visible by the alpha map unless transparent windows are asked for. The window in layer
 * 25 drops out in every case.
 */
#include "CaptureKit/CaptureWindows.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::CaptureWindow;

CaptureWindow listedWindow(std::uint32_t id, std::optional<std::string> app, std::optional<std::string> title,
                           bool onScreen = true, int layer = 0) {
    CaptureWindow result;
    result.windowId = id;
    result.title = std::move(title);
    result.windowLayer = layer;
    result.isOnScreen = onScreen;
    if (app) {
        result.owningApplication =
            Platform::CaptureApplication{*app, "local.test." + *app, 500 + static_cast<int>(id)};
    }
    return result;
}

std::vector<std::uint32_t> ids(const std::vector<CaptureWindow>& windows) {
    std::vector<std::uint32_t> result;
    for (const CaptureWindow& listedWindow : windows) {
        result.push_back(listedWindow.windowId);
    }
    return result;
}

TEST(CaptureWindows, CandidatesAreAppWindowsOfTheMatchingAppAndTitle) {
    const std::vector<CaptureWindow> windows = {
        listedWindow(1, "Safari", "Start Page"),           listedWindow(2, std::nullopt, "Owned by no app"),
        listedWindow(3, "Safari", "Menu extra", true, 25), listedWindow(4, "Safari", "Clear"),
        listedWindow(5, "Notes", "Shopping list"),         listedWindow(6, "Safari", std::nullopt),
        listedWindow(7, "Safari", "Not in the alpha map"),
    };
    // Window 4 has alpha 0 and stays only when the filter's third field is false. Window 7 has no
    // entry and is kept, so a missing alpha counts as visible. Window 5's alpha of 0.5 is enough
    // to keep it.
    const std::map<std::uint32_t, double> alphas = {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 0.0}, {5, 0.5}, {6, 1}};
    struct Case {
        const char* name;
        CaptureTools::WindowFilter filter;
        std::vector<std::uint32_t> kept;
    };
    // "505" is the pid of window 5, 500 plus its id. "test.notes" matches the bundle id
    // "local.test.Notes" only because matching ignores case.
    const Case cases[] = {
        {"everything", {"*", "", true}, {1, 5, 6, 7}},
        {"an empty matcher is everything too", {"", "*", true}, {1, 5, 6, 7}},
        {"transparent windows kept on request", {"*", "", false}, {1, 4, 5, 6, 7}},
        {"by app name, any case", {"safari", "", true}, {1, 6, 7}},
        {"by bundle id", {"test.notes", "", true}, {5}},
        {"by pid", {"505", "", true}, {5}},
        {"by title, any case; untitled windows drop out", {"*", "PAGE", true}, {1}},
        {"nothing", {"Mail", "", true}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ids(CaptureTools::candidateWindows(windows, alphas, test.filter)), test.kept);
    }
}

TEST(CaptureWindows, OnScreenFirstThenAppThenTitleByCodePoints) {
    const std::vector<CaptureWindow> windows = {
        listedWindow(1, "beta", "b", false),
        listedWindow(2, "beta", "a"),
        listedWindow(3, "Beta", "z"),
        listedWindow(4, "beta", "a"),
        listedWindow(5, std::nullopt, "x"),
        listedWindow(6, "e\xCC\x81t\xC3\xA9", "1"),
        listedWindow(7, "\xC3\xA9t\xC3\xA9", "0"),
    };
    std::vector<CaptureWindow> byTitle = windows;
    // Window 5, which has no app, comes first, and window 1, which is off screen, comes last. The
    // rest sort by app then title, comparing code points. Windows 2 and 4 tie completely and keep
    // their listed order.
    CaptureTools::sortWindows(byTitle, CaptureTools::WindowOrder::byAppThenTitle);
    // Capitals before small letters; the decomposed é composes and sorts with the precomposed one.
    EXPECT_EQ(ids(byTitle), (std::vector<std::uint32_t>{5, 3, 2, 4, 7, 6, 1}));

    std::vector<CaptureWindow> byApp = windows;
    // Here windows 6 and 7 keep their listed order, which shows their app names compare equal once
    // composed.
    CaptureTools::sortWindows(byApp, CaptureTools::WindowOrder::byApp);
    // Titles play no part: equal apps keep the service's order.
    EXPECT_EQ(ids(byApp), (std::vector<std::uint32_t>{5, 3, 2, 4, 6, 7, 1}));
}

} // namespace
} // namespace kestrio
