/*
 * Checks the control window built over an app model on fakes (WindowRig). It covers the agent line
 * for each version outcome and the header with the order of the five boxes. It covers when the
 * first box shows its warning and message, that each button reaches its model operation, and what
 * showing the window asks the host and how idle times refresh. It also covers how the activity
 * settings controls are enabled and saved. Widgets are found by their visible text through the
 * rig, so a changed caption changes what these tests look up.
 */
#include "ControlWindow/ControlWindow.h"

#include "Support/WindowLeakSuppressions.h"
#include "WindowRig.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// Expands the leak suppressions shared by the window tests, as defined in the included header.
KESTRIO_WINDOW_LEAK_SUPPRESSIONS

namespace kestrio {
namespace {

using TestSupport::WindowRig;

// An agent build that differs from the rig's client build; every outcome that names a running
// agent uses it.
const BuildInfo agentBuild{"0.2.45", "47", "other", std::nullopt};

TEST(ControlWindow, AgentLineOfEachCheckOutcome) {
    const BuildInfo client = WindowRig::clientVersion();
    struct Case {
        AgentVersion version;
        std::string line;
        bool warns;
    };
    const std::vector<Case> cases = {
        {{AgentVersion::Matched{agentBuild}}, "Agent: v0.2.45 (47) ✓ matches this app", false},
        {{AgentVersion::VersionMismatch{client, agentBuild}},
         "Agent: v0.2.45 (47) ⚠︎ differs from this app (v0.2.44 (46)) — re-register to update",
         true},
        {{AgentVersion::StaleBuild{agentBuild}},
         "Agent: same version but a different (stale) build is running — re-register to update",
         true},
        {{AgentVersion::Unreachable{"nobody serves local.kestrio"}},
         "Agent: not reachable (nobody serves local.kestrio) — register the host below",
         false},
        {{AgentVersion::Unknown{}}, "Agent: —", false},
        {{AgentVersion::Checking{}}, "Agent: checking…", false},
    };
    // Each case checks both the text and the warning flag; only the mismatch and stale-build
    // outcomes warn.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(ControlWindow::agentLine(test.version), test.line);
        EXPECT_EQ(ControlWindow::agentLineWarns(test.version), test.warns);
    }
}

TEST(ControlWindow, HeaderAndBoxesInOrder) {
    WindowRig rig;
    EXPECT_EQ(rig.window->windowTitle(), "KestrioMCP");
    EXPECT_EQ(rig.window->minimumSize(), QSize(500, 460));
    // The app's own identity, with no agent anywhere.
    EXPECT_NE(rig.label("Version 0.2.44 (46) · build abc"), nullptr);
    EXPECT_NE(rig.label("An MCP server for driving macOS apps and the iOS Simulator."), nullptr);
    QStringList titles;
    // findChildren lists the boxes in the order the window adds them as children, so this compares
    // the order of construction.
    for (const QGroupBox* box : rig.window->findChildren<QGroupBox*>()) {
        titles << box->title();
    }
    EXPECT_EQ(titles, QStringList({"1 · Host agent", "2 · Grant the host permissions",
                                   "3 · Point your MCP client at the relay", "4 · Debug — live MCP monitor",
                                   "5 · User activity — defer interrupting actions"}));
    // The relay path offered for the client config is the helper inside the bundle the rig runs
    // from.
    EXPECT_NE(rig.label("/Applications/KestrioMCP.app/Contents/Helpers/KestrioRelay"), nullptr);
}

TEST(ControlWindow, FirstBoxShowsTheWarningAndTheLastMessageOnlyWhenThereIsOne) {
    const std::string warning =
        "⚠︎ Run the notarized build from /Applications or ~/Applications — an unsigned dev "
        "build can't register the host agent.";
    {
        // The default rig sits at an installed bundle path, so the warning stays hidden.
        WindowRig rig;
        EXPECT_FALSE(rig.shown(rig.label(warning)));
        rig.model->refresh();
        EXPECT_TRUE(rig.shown(rig.label("Status: Not registered")));
        EXPECT_TRUE(rig.shown(rig.label("Agent: checking…")));
        // An empty message has no line.
        for (const QLabel* label : rig.window->findChildren<QLabel*>()) {
            // Reports the object name of any visible label whose text is empty.
            EXPECT_FALSE(rig.shown(label) && label->text().isEmpty()) << label->objectName().toStdString();
        }
    }
    {
        // A bundle outside the application folders makes the window show the unsigned-build
        // warning.
        WindowRig rig("/home/ada/build/KestrioMCP.app");
        QLabel* shownWarning = rig.label(warning);
        ASSERT_TRUE(rig.shown(shownWarning));
        // The warning is the first line of the box, the message stands between the agent line and the
        // buttons.
        auto* box = rig.window->findChildren<QGroupBox*>().front();
        // Index 0 of the box's layout is the warning itself.
        EXPECT_EQ(box->layout()->itemAt(0)->widget(), shownWarning);
        // Registering from this bundle is refused, which leaves the not-installed message in the
        // box.
        rig.button("Register")->click();
        QLabel* message = nullptr;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().startsWith("This isn't an installed build")) {
                message = label;
            }
        }
        ASSERT_TRUE(rig.shown(message));
        // At index 3 the message has three layout items before it, the warning first among them.
        EXPECT_EQ(box->layout()->indexOf(message), 3);
    }
}

TEST(ControlWindow, EachButtonCallsItsModelOperation) {
    WindowRig rig;
    rig.button("Register")->click();
    rig.button("Unregister")->click();
    rig.button("Login Items…")->click();
    // The agent fake records each operation by name in call order.
    EXPECT_EQ(rig.agent.calls, (std::vector<std::string>{"register", "unregister", "openLoginItems"}));

    rig.button("Open Accessibility…")->click();
    rig.button("Open Screen Recording…")->click();
    // Both permission buttons open system settings URLs through the URL fake, which records them
    // in order.
    EXPECT_EQ(rig.urls.opened,
              (std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}));

    // Counts the buildInfo requests already sent, so only the one the Refresh click adds is
    // checked.
    const std::size_t checks = rig.sent("buildInfo");
    rig.button("Refresh")->click();
    EXPECT_EQ(rig.sent("buildInfo"), checks + 1);

    // Other text goes on the clipboard first, so the check cannot pass on leftover content.
    QApplication::clipboard()->setText("something else");
    rig.button("Copy config JSON")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), rig.model->configJSON());
}

TEST(ControlWindow, ComingOnScreenAsksTheHostAndReadsIdleTimesWhileShown) {
    WindowRig rig;
    // Both idle readings become 4 seconds, shown as 4.0s once the window appears.
    rig.windowServer->setIdleOtherwise(4);
    rig.window->show();
    std::vector<std::string> asked;
    for (const auto& message : rig.host().messages) {
        asked.push_back(message.selector);
    }
    // Showing the window sends these three requests, in this order.
    EXPECT_EQ(asked, (std::vector<std::string>{"buildInfo", "activityConfig", "bodyLogging"}));
    EXPECT_TRUE(rig.shown(rig.label("Mouse idle 4.0s · Keyboard idle 4.0s")));
    rig.windowServer->setIdleOtherwise(7.5);
    // One second on the fake clock triggers the next idle reading while the window is shown.
    rig.mainThread.advance(1);
    EXPECT_TRUE(rig.shown(rig.label("Mouse idle 7.5s · Keyboard idle 7.5s")));

    rig.window->hide();
    rig.windowServer->setIdleOtherwise(9);
    rig.mainThread.advance(3);
    // Once hidden, the readings stop: three more seconds pass without one, so the label still
    // shows 7.5s rather than 9.0s.
    EXPECT_NE(rig.label("Mouse idle 7.5s · Keyboard idle 7.5s"), nullptr);
}

// What the settings box lets the user touch.
struct SettingsState {
    // Whether the first slider, the minimum idle time, can be used.
    bool idleSlider;
    // Whether the second slider, the defer budget, can be used.
    bool deferSlider;
    // Whether the Report user busy choice of the timeout picker can be used.
    bool picker;
    bool toggle;
    // Whether the Retry button is visible after a failed load or save.
    bool failureShown;

    bool operator==(const SettingsState&) const = default;
};

// Uses isEnabledTo the window, so the answer holds while the window is not on screen; the sliders
// are picked by index.
SettingsState settingsState(WindowRig& rig) {
    const auto sliders = rig.window->findChildren<QSlider*>();
    return {sliders.at(0)->isEnabledTo(rig.window.get()), sliders.at(1)->isEnabledTo(rig.window.get()),
            rig.button("Report user busy")->isEnabledTo(rig.window.get()),
            rig.button("Also defer app-launch / open / focus tools")->isEnabledTo(rig.window.get()),
            rig.shown(rig.button("Retry"))};
}

TEST(ControlWindow, SettingsEnablingRules) {
    // A minimum idle above zero turns deferral on, which enables the controls that only matter
    // while waiting.
    ActivityConfig deferring = ActivityConfig::disabled;
    deferring.minIdleSeconds = 30;
    struct Case {
        const char* name;
        std::function<void(WindowRig&)> arrange;
        SettingsState expected;
    };
    const std::vector<Case> cases = {
        {"nothing loaded yet", [](WindowRig&) {}, {false, false, false, false, false}},
        {"the first load failed",
         [](WindowRig& rig) {
             rig.model->loadActivityConfig();
             // Fails the host's most recent call, so the first load ends without settings.
             rig.hosts.failNewest("gone");
             // runPending delivers the failure to the model on the main thread.
             rig.mainThread.runPending();
         },
         {false, false, false, false, true}},
        {"loaded, no waiting",
         [](WindowRig& rig) { rig.loadSettings(ActivityConfig::disabled); },
         {true, false, false, false, false}},
        {"loaded, waiting",
         [&](WindowRig& rig) { rig.loadSettings(deferring); },
         {true, true, true, true, false}},
        {"loaded, then a save failed",
         [&](WindowRig& rig) {
             // Loading succeeds first, so only the later save fails, and the controls stay enabled
             // alongside Retry.
             rig.loadSettings(deferring);
             rig.model->saveActivityConfig();
             rig.hosts.failNewest("gone");
             rig.mainThread.runPending();
         },
         {true, true, true, true, true}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from a fresh rig, so no arrangement carries over to the next.
        WindowRig rig;
        test.arrange(rig);
        EXPECT_EQ(settingsState(rig), test.expected);
        // Every other control stays usable.
        for (const char* always : {"Register", "Unregister", "Login Items…", "Open Accessibility…",
                                   "Open Screen Recording…", "Copy config JSON", "Refresh",
                                   "Monitor MCP calls", "Log full request/response bodies to kestrio.log"}) {
            EXPECT_TRUE(rig.button(always)->isEnabledTo(rig.window.get())) << always;
        }
    }
}

TEST(ControlWindow, DraggingASliderStoresWholeSecondsAndSavesOnceAtTheEnd) {
    WindowRig rig;
    rig.loadSettings(ActivityConfig::disabled);
    // Sliders are picked by position: the first is the minimum idle, the second the defer budget.
    QSlider* idle = rig.window->findChildren<QSlider*>().at(0);
    QSlider* budget = rig.window->findChildren<QSlider*>().at(1);
    // With the disabled settings the idle slider reads Off and the budget reads 60s.
    EXPECT_NE(rig.label("Off"), nullptr);
    EXPECT_NE(rig.label("60s"), nullptr);

    // While the slider is held down, each position updates the model but sends nothing to the
    // host.
    idle->setSliderDown(true);
    for (const int position : {100, 350, 599}) { // tenths of a second: the last is 59.9 s
        idle->setSliderPosition(position);
    }
    // Position 599 is 59.9 seconds, stored as the whole second 59 by dropping the tenth.
    EXPECT_EQ(rig.model->activityConfig().minIdleSeconds, 59);
    EXPECT_NE(rig.label("59s"), nullptr);
    EXPECT_EQ(rig.sent("setActivityConfig"), 0u);
    idle->setSliderDown(false);
    // Releasing the slider sends exactly one save, which carries 59.
    ASSERT_EQ(rig.sent("setActivityConfig"), 1u);
    EXPECT_EQ(ActivityConfig::decoded(rig.host().messages.back().argument).minIdleSeconds, 59);

    // Now enabled, the budget goes down to 0 s, which is no "Off".
    ASSERT_TRUE(budget->isEnabledTo(rig.window.get()));
    // Dragging the budget to position 0 gives 0 seconds, labelled 0s, not the Off the idle slider
    // shows at zero.
    budget->setSliderDown(true);
    budget->setSliderPosition(0);
    budget->setSliderDown(false);
    EXPECT_EQ(rig.model->activityConfig().deferBudgetSeconds, 0);
    EXPECT_NE(rig.label("0s"), nullptr);
    EXPECT_EQ(rig.sent("setActivityConfig"), 2u);

    // A key press is an edit of its own.
    idle->setFocus();
    // End moves the slider to its maximum, 3600 seconds, and a keyboard change saves at once with
    // no press and release around it.
    QTest::keyClick(idle, Qt::Key_End);
    EXPECT_EQ(rig.model->activityConfig().minIdleSeconds, 3600);
    EXPECT_EQ(rig.sent("setActivityConfig"), 3u);
}

TEST(ControlWindow, PickerAndToggleSaveEachChange) {
    WindowRig rig;
    ActivityConfig deferring = ActivityConfig::disabled;
    deferring.minIdleSeconds = 30;
    rig.loadSettings(deferring);
    // A minimum idle of 30 with the disabled settings' other fields leaves the picker on Report
    // user busy.
    ASSERT_TRUE(rig.button("Report user busy")->isChecked());

    // Choosing Execute anyway changes the timeout action and saves once.
    QTest::mouseClick(rig.button("Execute anyway"), Qt::LeftButton);
    EXPECT_EQ(rig.model->activityConfig().onDeferTimeout, OnDeferTimeout::executeAnyway);
    EXPECT_EQ(rig.sent("setActivityConfig"), 1u);
    QTest::mouseClick(rig.button("Execute anyway"), Qt::LeftButton); // no change, no save
    EXPECT_EQ(rig.sent("setActivityConfig"), 1u);

    // The toggle flips deferFocusTools, and decoding the last message's argument confirms the
    // value reached the host.
    rig.button("Also defer app-launch / open / focus tools")->click();
    EXPECT_TRUE(rig.model->activityConfig().deferFocusTools);
    EXPECT_EQ(rig.sent("setActivityConfig"), 2u);
    EXPECT_TRUE(ActivityConfig::decoded(rig.host().messages.back().argument).deferFocusTools);
}

} // namespace
} // namespace kestrio
