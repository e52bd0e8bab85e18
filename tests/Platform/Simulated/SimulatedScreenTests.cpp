/*
 * Checks the simulated screen's drawing of windows, displays, demo apps and a device, and the
 * simulated screen capture built on the same desktop. A fixture app's launch hook builds an
 * accessibility tree with a button, a text, a scrolled table and a button outside the window.
 * Tests read back both the texts the screen reports drawing and single pixels of the image,
 * turning points into pixels by subtracting the window origin and doubling. Demo-desktop tests
 * drive menus, window buttons, disclosure triangles and a stepper through the accessibility tree
 * and check the redrawn picture. Capture tests check the shareable content list, filter scales and
 * refused sizes.
 */
#include "Platform/AXNames.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"
#include "Platform/Simulated/SimulatedScreen.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"
#include "Support/DemoApps.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <variant>

namespace kestrio::Platform {
namespace {

using Texts = std::vector<std::string>;

// Rows lie stride() bytes apart and pixels are four bytes of RGBA; x and y must lie inside the
// image.
Color screenPixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p =
        &image.rgba[static_cast<std::size_t>(y) * image.stride() + static_cast<std::size_t>(x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// An exact whole-string match, not a substring search.
bool drew(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A desktop with one app whose one window holds a button, a text and a table of rows scrolled so that
// only some show.
class SimulatedScreenTest : public ::testing::Test {
protected:
    // The window is copied from the desktop's first window, so later changes to the desktop do not
    // update it; the launch is dereferenced on the assumption that it succeeded.
    SimulatedScreenTest() {
        desktop->install(app());
        pid = *desktop->launch("local.test.board", {});
        window = desktop->windows().front();
    }

    static SimulatedAppSpec app() {
        SimulatedAppSpec spec;
        spec.bundleId = "local.test.board";
        spec.name = "Board";
        spec.bundlePath = "/Applications/Board.app";
        // The window covers x 100 to 400 and y 100 to 300 in screen points; element frames use the
        // same points, so the button at x 120 lies 20 points into the window.
        spec.windows = {{"Board", {{100, 100}, {300, 200}}}};
        // Runs at launch with the launched pid and builds the tree under that app's first window
        // element.
        spec.onLaunch = [](SimulatedDesktop& owner, std::int32_t launched) {
            SimulatedNodeBuilder window = DemoAppTrees::firstWindow(owner.accessibility(), launched);
            window.add("AXButton").title("Start").frame({{120, 140}, {80, 30}});
            window.add("AXStaticText").value(AXValue::ofText("Ready")).frame({{220, 140}, {100, 20}});
            SimulatedNodeBuilder table = window.add("AXTable");
            // The table spans y 200 to 240; row tops at 180, 200, 220 and 240 leave only Row 1 and
            // Row 2 inside it.
            table.frame({{120, 200}, {200, 40}});
            // Rows of 20 points from y = 180: one above the table, two in it, one below.
            for (int row = 0; row < 4; ++row) {
                table.add("AXRow")
                    .frame({{120, 180.0 + 20 * row}, {200, 20}})
                    .add("AXStaticText")
                    .value(AXValue::ofText("Row " + std::to_string(row)))
                    .frame({{120, 180.0 + 20 * row}, {200, 20}});
            }
            // At (500, 500) this lies beyond the window's frame, so it is never drawn.
            window.add("AXButton").title("Outside").frame({{500, 500}, {80, 30}});
        };
        return spec;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(clock);
    SimulatedScreen screen;
    std::int32_t pid = 0;
    SimulatedWindow window;
};

TEST(SimulatedScreenDisplays, AMainDisplayAtScaleTwoAndASecondToItsRight) {
    const auto displays = SimulatedScreen::displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].displayId, SimulatedScreen::mainDisplayId);
    EXPECT_EQ(displays[0].frame, (Rect{{0, 0}, {1440, 900}}));
    EXPECT_EQ(displays[0].scale, 2);
    EXPECT_EQ(displays[1].frame, (Rect{{1440, 0}, {1920, 1080}}));
    EXPECT_EQ(displays[1].scale, 1);
    EXPECT_NE(displays[0].name, displays[1].name);

    // x 1300 to 1400 lies wholly on the main display; x 1400 to 1500 lies 40 points on the main
    // display and 60 on the second, and maps to the second; a rect on no display maps to the main
    // one.
    EXPECT_EQ(SimulatedScreen::displayOf({{1300, 10}, {100, 100}}).displayId, 1u);
    EXPECT_EQ(SimulatedScreen::displayOf({{1400, 10}, {100, 100}}).displayId, 2u);
    EXPECT_EQ(SimulatedScreen::displayOf({{-900, -900}, {10, 10}}).displayId, 1u);
}

TEST_F(SimulatedScreenTest, AWindowShowsItsTitleAndTheTextsItsTreeShowsInIt) {
    // 600x400 pixels for a 300x200-point window gives 2 pixels per point, the factor the pixel
    // reads below use.
    const auto picture = screen.window(*desktop, window.windowId, {600, 400});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.width, 600u);
    EXPECT_EQ(picture->image.height, 400u);
    // Scrolled out of the table or outside the window: not drawn.
    EXPECT_EQ(picture->texts, (Texts{"Board", "Start", "Ready", "Row 1", "Row 2"}));
    // The button's face at its place in the window, at 2 pixels per point.
    EXPECT_EQ(screenPixelAt(picture->image, (125 - 100) * 2, (145 - 100) * 2), (Color{252, 252, 252, 255}));
    // An unknown window id gives no picture at all.
    EXPECT_FALSE(screen.window(*desktop, 9999, {10, 10}));

    // A closed element is gone from the picture; an app listing an ancestor again draws it once.
    SimulatedAccessibility& ax = desktop->accessibility();
    // The window element is the app root's first child, and its children come in the hook's order:
    // Start, Ready, the table, Outside.
    const SimulatedNodeId windowElement = ax.children(*ax.appRoot(pid)).front();
    const std::vector<SimulatedNodeId> elements = ax.children(windowElement);
    ax.killSubtree(elements[0]);
    ax.appendChild(elements[1], windowElement);
    // Ready still appears once despite the second listing, and Start is gone with its subtree.
    EXPECT_EQ(screen.window(*desktop, window.windowId, {600, 400})->texts,
              (Texts{"Board", "Ready", "Row 1", "Row 2"}));
}

// Column titles head a band above the table; without a cell in its first row for each, they share
// the table's width.
TEST_F(SimulatedScreenTest, ColumnTitlesWithoutCellsShareTheTablesWidth) {
    SimulatedAccessibility& ax = desktop->accessibility();
    // Index 2 is the table, the third element the launch hook added.
    const SimulatedNodeId table = ax.children(ax.children(*ax.appRoot(pid)).front())[2];
    ax.setAttribute(table, AXAttribute::columnTitles,
                    AXValue::ofArray({AXValue::ofText("Name"), AXValue::ofText("Size")}));
    const auto picture = screen.window(*desktop, window.windowId, {600, 400});
    EXPECT_TRUE(drew(picture->texts, "Name"));
    EXPECT_TRUE(drew(picture->texts, "Size"));
    // The second title's box begins halfway along the table, in the band above it.
    EXPECT_EQ(screenPixelAt(picture->image, (220 - 100) * 2, (190 - 100) * 2), (Color{170, 170, 170, 255}));
    EXPECT_EQ(screenPixelAt(picture->image, (222 - 100) * 2, (190 - 100) * 2), (Color{222, 222, 222, 255}));
}

TEST_F(SimulatedScreenTest, AWindowIsDrawnWhereTheWindowListPutsIt) {
    // The list moves the window 200 points right and 100 down; its contents move along.
    desktop->removeWindow(window.windowId);
    window.frame.origin = {300, 200};
    desktop->addWindow(window);
    const Rect area{{0, 0}, {800, 600}};
    // An 800x600-point area drawn at 800x600 pixels is one pixel per point, so the button, moved
    // from (120, 140) to (320, 240), covers pixel (325, 245).
    const auto picture = screen.area(*desktop, area, {800, 600});
    EXPECT_EQ(screenPixelAt(picture.image, 325, 245), (Color{252, 252, 252, 255})); // the button, moved
    EXPECT_EQ(screenPixelAt(picture.image, 125, 145), (Color{58, 110, 165, 255})); // the desktop where it was
    EXPECT_TRUE(drew(picture.texts, "Start"));
}

TEST_F(SimulatedScreenTest, CoveredMinimisedAndTransparentWindows) {
    // The cover spans 50 to 550 by 50 to 450 and so hides point (125, 145); added last, it becomes
    // windows().front(), which the step below takes off screen.
    const SimulatedWindow cover{0, pid, "Cover", {{50, 50}, {500, 400}}, 0, 1.0, true};
    desktop->addWindow(cover);
    const Rect area{{0, 0}, {800, 600}};
    // Covered on the screen, whole when captured alone.
    EXPECT_EQ(screenPixelAt(screen.area(*desktop, area, {800, 600}).image, 125, 145),
              (Color{240, 240, 240, 255}));
    EXPECT_TRUE(drew(screen.window(*desktop, window.windowId, {300, 200})->texts, "Start"));

    // With the cover off screen, the button's face shows again at the same pixel.
    desktop->setWindowOnScreen(desktop->windows().front().windowId, false);
    EXPECT_EQ(screenPixelAt(screen.area(*desktop, area, {800, 600}).image, 125, 145),
              (Color{252, 252, 252, 255}));
    // An off-screen window is left out of area drawing but is still drawn when captured alone.
    desktop->setWindowOnScreen(window.windowId, false);
    EXPECT_FALSE(drew(screen.area(*desktop, area, {800, 600}).texts, "Start"));
    EXPECT_TRUE(drew(screen.window(*desktop, window.windowId, {300, 200})->texts, "Start"));

    desktop->setWindowOnScreen(window.windowId, true);
    desktop->removeWindow(window.windowId);
    // With alpha 0, the window's texts are not drawn even though it is on screen again.
    window.alpha = 0;
    desktop->addWindow(window);
    EXPECT_FALSE(drew(screen.area(*desktop, area, {800, 600}).texts, "Start"));
}

TEST(SimulatedScreenDemo, TheFrontmostAppsMenuBarAndOpenMenusLieOnTheMainDisplay) {
    const auto desktop = DemoDesktop::make(std::make_shared<FakeClock>());
    SimulatedScreen screen;
    const Rect main = SimulatedScreen::displays()[0].frame;
    // Before any menu opens, the menu bar and window texts show but the File menu's Save does not.
    const auto before = screen.area(*desktop, main, {1440, 900});
    for (const char* title :
         {"Text Editor", "File", "Edit", "Format", "Calculator", "Untitled", "Plain Text"}) {
        EXPECT_TRUE(drew(before.texts, title)) << title;
    }
    EXPECT_FALSE(drew(before.texts, "Save"));

    // The editor's File menu opens under its title.
    SimulatedAccessibility& ax = desktop->accessibility();
    const std::int32_t editor = *desktop->frontmostPid();
    // The menu bar is the app root's last child; item 1 is the File title named above.
    const SimulatedNodeId bar = ax.children(*ax.appRoot(editor)).back();
    ax.openSubmenu(ax.children(bar)[1]);
    const auto opened = screen.area(*desktop, main, {1440, 900});
    for (const char* item : {"New", "Open…", "Save", "Export"}) {
        EXPECT_TRUE(drew(opened.texts, item)) << item;
    }
    // The second display shows neither.
    EXPECT_TRUE(screen.area(*desktop, SimulatedScreen::displays()[1].frame, {1920, 1080}).texts.empty());
}

// The ink's extent, in pixels, within a rectangle of a picture of the window at `origin` drawn at two
// pixels per point.
Size inkWithin(const Image& image, Point origin, const Rect& rect) {
    // Only pixels exactly equal to this colour count as ink.
    constexpr Color ink{20, 20, 20, 255};
    // right stays -1 when no ink is found, which the return turns into an empty Size.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    // Point rect to pixel range: subtract the window origin, double, then truncate; a rect at y
    // 140 with height 20 in a window at y 100 scans rows 80 to 119.
    for (int y = static_cast<int>((rect.origin.y - origin.y) * 2);
         y < static_cast<int>((rect.origin.y + rect.size.height - origin.y) * 2); ++y) {
        for (int x = static_cast<int>((rect.origin.x - origin.x) * 2);
             x < static_cast<int>((rect.origin.x + rect.size.width - origin.x) * 2); ++x) {
            if (screenPixelAt(image, x, y) == ink) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The extent is inclusive, so ink in columns 10 through 13 gives a width of 4.
    return right < 0 ? Size{}
                     : Size{static_cast<double>(right - left + 1), static_cast<double>(bottom - top + 1)};
}

// A document that takes the title of the editor's own window: each of the two windows is drawn with its
// own contents, and the buttons of the editor's own window act on that window alone.
TEST(SimulatedScreenDemo, WindowsOfOneTitleKeepTheirOwnContentsAndButtons) {
    const TestSupport::TemporaryFolder folder;
    const auto desktop = DemoDesktop::make(std::make_shared<FakeClock>());
    SimulatedScreen screen;
    SimulatedAccessibility& ax = desktop->accessibility();
    const std::int32_t editor = TestSupport::DemoApps::pidOf(*desktop, DemoDesktop::textEditorBundleId);
    // The list is read again on each call, since windows open and close during the test; its order
    // follows desktop->windows().
    const auto editorWindows = [&] {
        std::vector<SimulatedWindow> windows;
        for (const SimulatedWindow& window : desktop->windows()) {
            if (window.ownerPid == editor) {
                windows.push_back(window);
            }
        }
        return windows;
    };
    ASSERT_EQ(editorWindows().size(), 1u);
    const SimulatedWindow own = editorWindows().front();
    const SimulatedNodeId text =
        TestSupport::DemoApps::element(*desktop, DemoDesktop::textEditorBundleId, DemoAppTrees::editorText);
    // A marker text in the editor's own window tree, used to tell the two windows' pictures apart.
    ax.setAttribute(text, AXAttribute::value, AXValue::ofText("Kept in its own window"));

    // Opening a file named after the window's title gives a second editor window with the same
    // title; success is a pid alternative.
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(
        desktop->openPath(folder.write(own.title, "hi"), SimulatedDesktop::LaunchOptions{})));
    ASSERT_EQ(editorWindows().size(), 2u);
    const SimulatedWindow document = editorWindows().front(); // in front of the editor's own
    ASSERT_NE(document.windowId, own.windowId);
    ASSERT_EQ(document.title, own.title);
    EXPECT_TRUE(drew(screen.window(*desktop, own.windowId, {1280, 960})->texts, "Kept in its own window"));
    EXPECT_FALSE(
        drew(screen.window(*desktop, document.windowId, {1280, 960})->texts, "Kept in its own window"));

    // The text's grandparent is the element bound to the editor's own window, so its buttons must
    // act on that window alone.
    const SimulatedNodeId ownElement = *ax.parent(*ax.parent(text));
    ASSERT_EQ(ax.boundWindow(ownElement), own.windowId);
    // Presses the first child with this subrole; if none has it, the test fails.
    const auto press = [&](const char* subrole) {
        for (const SimulatedNodeId child : ax.children(ownElement)) {
            const auto value = ax.attribute(child, AXAttribute::subrole);
            if (value && value->asText() && *value->asText() == subrole) {
                EXPECT_EQ(ax.perform(child, AXAction::press), AXError::success) << subrole;
                return;
            }
        }
        ADD_FAILURE() << "no " << subrole;
    };
    press("AXMinimizeButton");
    std::vector<bool> shown;
    for (const SimulatedWindow& window : editorWindows()) {
        shown.push_back(window.isShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false})) << "the document shown, the editor's own minimised";
    // Closing removes the editor's own window, leaving only the document window.
    press("AXCloseButton");
    ASSERT_EQ(editorWindows().size(), 1u);
    EXPECT_EQ(editorWindows().front().windowId, document.windowId);
}

// The settings window as its tree says: a section's disclosure triangle points down while the section
// is open and right while it is closed, the history table's column titles head it, and the auto-lock
// stepper shows its value beside its arrows.
TEST(SimulatedScreenDemo, DisclosureTrianglesColumnTitlesAndSteppersAreDrawnAsTheirTreesSay) {
    const auto desktop = DemoDesktop::make(std::make_shared<FakeClock>());
    const std::int32_t settings = *desktop->launch(DemoDesktop::settingsBundleId, {});
    const SimulatedWindow window = desktop->windows().front();
    SimulatedAccessibility& ax = desktop->accessibility();
    const SimulatedScreen screen;
    // Drawn at 2 pixels per point, the scale that inkWithin assumes.
    const auto draw = [&] {
        return *screen.window(
            *desktop, window.windowId,
            {std::llround(window.frame.size.width * 2), std::llround(window.frame.size.height * 2)});
    };
    // Finds a triangle by its description, "disclose " plus the section name, among the sidebar
    // rows' children; if none matches, the test fails and node id 0 comes back.
    const auto triangle = [&](const std::string& section) {
        for (const SimulatedNodeId row :
             ax.children(*ax.findByIdentifier(settings, DemoAppTrees::settingsSidebar))) {
            for (const SimulatedNodeId child : ax.children(row)) {
                const auto description = ax.attribute(child, AXAttribute::description);
                if (description && description->asText() && *description->asText() == "disclose " + section) {
                    return child;
                }
            }
        }
        ADD_FAILURE() << section;
        return SimulatedNodeId{0};
    };
    // Pointing down, a triangle is wider than tall; pointing right, taller than wide.
    const auto pointsDown = [&](const SimulatedScreen::Picture& picture, SimulatedNodeId node) {
        const Size extent = inkWithin(picture.image, window.frame.origin, DemoAppTrees::frameOf(ax, node));
        // Some ink must be present, or the width and height comparison would prove nothing.
        EXPECT_GT(extent.width * extent.height, 0);
        return extent.width > extent.height;
    };

    const SimulatedScreen::Picture before = draw();
    EXPECT_TRUE(pointsDown(before, triangle("General")));
    EXPECT_FALSE(pointsDown(before, triangle("Network")));
    for (const char* title : {"Date", "Event", "5"}) {
        EXPECT_TRUE(drew(before.texts, title)) << title;
    }
    const SimulatedNodeId stepper = *ax.findByIdentifier(settings, DemoAppTrees::settingsAutoLock);
    const Rect stepperFrame = DemoAppTrees::frameOf(ax, stepper);
    // The arrows take the stepper's rightmost 14 points, one arrow in each half of its height;
    // each must be wider than tall.
    const double arrowsLeft = stepperFrame.origin.x + stepperFrame.size.width - 14;
    const double halfHeight = stepperFrame.size.height / 2;
    for (const double top : {stepperFrame.origin.y, stepperFrame.origin.y + halfHeight}) {
        const Size arrow =
            inkWithin(before.image, window.frame.origin, {{arrowsLeft, top}, {14, halfHeight}});
        EXPECT_GT(arrow.width, arrow.height) << "an arrow at " << top;
    }

    // Opening Network and stepping the value once should turn the triangle down and redraw the
    // value as 6.
    ASSERT_EQ(desktop->userInterface().perform(triangle("Network"), AXAction::press), AXError::success);
    ASSERT_EQ(desktop->userInterface().perform(stepper, AXAction::increment), AXError::success);
    const SimulatedScreen::Picture after = draw();
    EXPECT_TRUE(pointsDown(after, triangle("Network")));
    EXPECT_TRUE(drew(after.texts, "6"));
    EXPECT_FALSE(drew(after.texts, "5"));
}

TEST(SimulatedScreenDevice, TheDevicesNameAndItsAppsAtThreePixelsPerPoint) {
    SimulatedDevice device = DemoDesktop::phone();
    const auto picture = SimulatedScreen().device(device);
    // 1179x2556 pixels at three pixels per point is 393x852 points.
    EXPECT_EQ(picture.image.width, 1179u);
    EXPECT_EQ(picture.image.height, 2556u);
    EXPECT_EQ(picture.texts, (Texts{"9:41", "Demo Phone 15", "Notes", "Weather"}));
    device.appearance = "dark";
    // A dark appearance must change the image's pixels.
    EXPECT_NE(SimulatedScreen().device(device).image, picture.image);
}

class SimulatedScreenCaptureTest : public SimulatedScreenTest {
protected:
    // Built on the fixture's desktop, so it lists the Board window.
    std::shared_ptr<SimulatedScreenCapture> capture = std::make_shared<SimulatedScreenCapture>(desktop);

    ShareableContent content(bool onScreenOnly) {
        std::optional<ShareableContent> answer;
        // answer is read as soon as the call returns, so this relies on the callback having run by
        // then; otherwise empty content comes back.
        capture->requestShareableContent(onScreenOnly, [&](auto content, auto error) {
            EXPECT_FALSE(error);
            answer = std::move(content);
        });
        return answer.value_or(ShareableContent{});
    }

    std::pair<std::optional<Image>, std::optional<CaptureFailure>> image(const ContentFilter& filter,
                                                                         PixelSize size) {
        std::pair<std::optional<Image>, std::optional<CaptureFailure>> answer;
        capture->captureImage(filter, size, [&](auto image, auto error) {
            answer = {std::move(image), error};
        });
        return answer;
    }
};

TEST_F(SimulatedScreenCaptureTest, TheContentIsTheWindowListWithItsAppsAndTheNamedDisplays) {
    // Layer 3, no title and off screen, at x 1500 past the main display's 1440 points, so it lies
    // on the second display.
    const SimulatedWindow untitled{0, pid, "", {{1500, 100}, {200, 100}}, 3, 1.0, false};
    const std::uint32_t hidden = desktop->addWindow(untitled);
    // A bare process with no installed app, so its window reports no owning application.
    const std::int32_t gone = desktop->addProcess("/bin/gone");
    desktop->addWindow({0, gone, "Orphan", {{0, 0}, {10, 10}}, 0, 1.0, true});

    // Front to back: Orphan was added last, then the untitled window, then the Board window.
    const ShareableContent all = content(false);
    ASSERT_EQ(all.windows.size(), 3u);
    EXPECT_EQ(all.windows[0].title, "Orphan"); // front to back
    EXPECT_FALSE(all.windows[0].owningApplication);
    EXPECT_EQ(all.windows[1].windowId, hidden);
    EXPECT_EQ(all.windows[1].title, std::nullopt);
    EXPECT_EQ(all.windows[1].windowLayer, 3);
    EXPECT_FALSE(all.windows[1].isOnScreen);
    ASSERT_TRUE(all.windows[2].owningApplication);
    EXPECT_EQ(all.windows[2].owningApplication->applicationName, "Board");
    EXPECT_EQ(all.windows[2].owningApplication->bundleIdentifier, "local.test.board");
    EXPECT_EQ(all.windows[2].owningApplication->processId, pid);
    ASSERT_EQ(all.displays.size(), 2u);
    // 1440x900 points at scale 2 gives 2880x1800 pixels.
    EXPECT_EQ(all.displays[0].width, 2880);
    EXPECT_EQ(all.displays[0].height, 1800);
    EXPECT_EQ(all.displays[1].name, SimulatedScreen::displays()[1].name);
    EXPECT_EQ(all.mainDisplayId, SimulatedScreen::mainDisplayId);

    // On-screen only drops the hidden untitled window, leaving 2.
    EXPECT_EQ(content(true).windows.size(), 2u);
    // A window on the second display is captured at its scale.
    EXPECT_EQ(capture->filterForWindow(all.windows[1]).pointPixelScale, 1.0f);
    EXPECT_EQ(capture->filterForWindow(all.windows[2]).pointPixelScale, 2.0f);
}

TEST_F(SimulatedScreenCaptureTest, CapturesAtTheSizeAskedAndRefuseWhatCannotBe) {
    const ShareableContent all = content(false);
    // With no windows added in this test, index 0 is the Board window.
    const ContentFilter windowFilter = capture->filterForWindow(all.windows[0]);
    EXPECT_EQ(image(windowFilter, {600, 400}).first->width, 600u);
    const ContentFilter displayFilter = capture->filterForDisplay(all.displays[1]);
    EXPECT_EQ(image(displayFilter, {960, 540}).first->height, 540u);

    // Zero, negative and oversized requests all fail with the same description and no image, while
    // 600x400 and 960x540 succeed.
    const PixelSize absurd[] = {{0, 10}, {10, -1}, {20000, 10}, {16384, 16384}};
    for (const PixelSize size : absurd) {
        const auto answer = image(displayFilter, size);
        EXPECT_FALSE(answer.first);
        EXPECT_EQ(answer.second->description, "The requested image size is not supported.");
    }
    // A filter made earlier fails at capture time once its window is gone.
    desktop->removeWindow(window.windowId);
    EXPECT_EQ(image(windowFilter, {600, 400}).second->description, "The window is no longer available.");

    EXPECT_TRUE(capture->hasScreenRecordingAccess());
    // Denying access changes what hasScreenRecordingAccess reports.
    capture->setScreenRecordingGranted(false);
    EXPECT_FALSE(capture->hasScreenRecordingAccess());
}

} // namespace
} // namespace kestrio::Platform
