/*
 * Tests the "press" tool, which presses one enabled, pressable, labelled element chosen by name.
 * The select function ranks candidates by how closely each label matches the name. It presses the
 * one best candidate, reports ambiguity when several share the best rank, or reports no match.
 * Keypad builds buttons whose AXPress records their titles in `pressed`, and press fills in the
 * app's pid when it is missing. The tests cover argument checks, the candidate filter, tree-order
 * listing, narrowing by role, and the hierarchy returned after a press.
 */
#include "AXKit/Tools/PressByNameTool.h"

#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeBuilder;
using Selection = PressByNameTool::Selection;
using Candidate = PressByNameTool::Candidate;
using TestSupport::AXToolFixture;

TEST(PressByNameTool, SelectKeepsTheBestLabelRankAndAsksWhenItIsShared) {
    const Candidate save{"e1", "Save", "button"};
    const Candidate saveAs{"e2", "Save As…", "button"};
    const Candidate signIn{"e3", "Sign in", "button"};
    const Candidate signUp{"e4", "Sign up", "link"};
    const Candidate ok1{"e5", "OK", "button"};
    const Candidate ok2{"e6", "OK", "button"};
    const Candidate straße{"e7", "STRASSE", "button"};
    struct Case {
        std::vector<Candidate> candidates;
        std::string name;
        Selection expected;
    };
    // From these cases, an exact label has rank 0, a match that differs only in case has rank 1,
    // and a label that merely contains the name has rank 2. Labels that don't match are dropped,
    // and tied candidates stay in input order. For example, "sign" drops OK and lists Sign up
    // before Sign in.
    const Case cases[] = {
        {{saveAs, save}, "save", Selection::press(save)}, // rank 1 beats rank 2
        {{saveAs, save}, "Save", Selection::press(save)}, // rank 0
        {{saveAs, save}, "as", Selection::press(saveAs)}, // the only one holding it
        {{signIn, signUp}, "Sign", Selection::ambiguous({signIn, signUp})},
        {{ok1, ok2}, "OK", Selection::ambiguous({ok1, ok2})},
        {{signUp, ok1, signIn}, "sign", Selection::ambiguous({signUp, signIn})},
        {{ok1}, "Cancel", Selection::noMatch()},
        {{}, "OK", Selection::noMatch()},
        // Lower-casing is Unicode's.
        {{straße}, "strasse", Selection::press(straße)},
    };
    for (const Case& c : cases) {
        // The name is streamed so that a failing case can be identified.
        EXPECT_EQ(PressByNameTool::select(c.candidates, c.name), c.expected) << c.name;
    }
}

// An app with a keypad of buttons.
struct Keypad : AXToolFixture {
    SimulatedNodeBuilder button(const std::string& title, bool enabled = true) const {
        // Every button shares the same control frame, so these tests find buttons by name and
        // never by position.
        SimulatedNodeBuilder key = app.window.add("AXButton");
        key.title(title).enabled(enabled).actions({"AXPress"}).control({{120, 120}, {40, 20}});
        // The closure captures `this`, so a press is recorded in the fixture that made the button.
        // `pressed` is mutable because this method and the fixture are const.
        key.onAction("AXPress", [this, title](Platform::SimulatedAccessibility&, Platform::SimulatedNodeId) {
            pressed.push_back(title);
            return Platform::AXError::success;
        });
        return key;
    }
    Json::Value press(Json::Value arguments) const {
        // The pid is filled in only when it is absent, so the tests can still send a bad pid
        // explicitly.
        if (!arguments.contains("pid")) {
            arguments["pid"] = app.pid;
        }
        return call("press", arguments);
    }

    // The app is launched while the members are initialized, so each test starts with a fresh
    // window.
    LaunchedApp app = launch("Keypad");
    mutable std::vector<std::string> pressed;
};

TEST(PressByNameTool, ArgumentsAreCheckedBeforeAnySearch) {
    const Keypad fixture;
    fixture.button("OK");
    const Json::Value missingPid = {{"success", false}, {"error", "missing_or_invalid_pid"}};
    const Json::Value missingName = {{"success", false}, {"error", "missing_name"}};
    EXPECT_EQ(fixture.call("press", {{"name", "OK"}}), missingPid);
    // A pid must be a positive integer that fits in 32 bits. Zero, 2147483648 (one past the
    // largest int32), the pid as a string, and 2.5 are all rejected.
    EXPECT_EQ(fixture.press({{"pid", 0}, {"name", "OK"}}), missingPid);
    EXPECT_EQ(fixture.press({{"pid", 2147483648LL}, {"name", "OK"}}), missingPid);
    EXPECT_EQ(fixture.press({{"pid", std::to_string(fixture.app.pid)}, {"name", "OK"}}), missingPid);
    EXPECT_EQ(fixture.press({{"pid", 2.5}, {"name", "OK"}}), missingPid);
    // The name must be a non-empty string.
    EXPECT_EQ(fixture.press({{"name", ""}}), missingName);
    EXPECT_EQ(fixture.press({{"name", 5}}), missingName);
    // Here the pid is filled in and valid, so only the missing name is reported.
    EXPECT_EQ(fixture.press(Json::Value::object()), missingName);
    // None of the rejected calls pressed anything.
    EXPECT_TRUE(fixture.pressed.empty());
}

TEST(PressByNameTool, OnlyEnabledPressableLabelledElementsAreCandidates) {
    const Keypad fixture;
    fixture.button("Delete", false);
    fixture.button("Delete All");
    // This button is titled Delete, but its only action is not AXPress, so it is not pressable.
    fixture.app.window.add("AXButton").title("Delete").actions({"Name:Delete\nTarget:0x0\nSelector:delete:"});
    // This element is labelled only by a description and has no AXPress action.
    fixture.app.window.add("AXButton").description("Delete").enabled(true);

    const Json::Value answer = fixture.press({{"name", "Delete"}});
    EXPECT_EQ(answer["success"], true) << answer;
    // The disabled "Delete" is skipped, so the only remaining candidate is the rank-2 match
    // "Delete All".
    EXPECT_EQ(answer["pressed"], "Delete All");
    EXPECT_EQ(fixture.pressed, std::vector<std::string>{"Delete All"});
}

TEST(PressByNameTool, SeveralEqualMatchesAreCandidatesInTreeOrder) {
    const Keypad fixture;
    const std::string signIn = fixture.ref(fixture.button("Sign in").id());
    SimulatedNodeBuilder link = fixture.app.window.add("AXLink");
    link.title("Sign up").actions({"AXPress"});
    const std::string signUp = fixture.ref(link.id());

    // Both labels contain "Sign" at the same rank, so candidates are listed in tree order with
    // their ref, label and humanized role.
    EXPECT_EQ(fixture.press({{"name", "Sign"}}),
              (Json::Value{{"success", false},
                           {"error", "ambiguous"},
                           {"name", "Sign"},
                           {"candidates",
                            {{{"ref", signIn}, {"label", "Sign in"}, {"role", "button"}},
                             {{"ref", signUp}, {"label", "Sign up"}, {"role", "link"}}}},
                           {"howToFix", "Several enabled matches share the best label rank — press one with "
                                        "action(ref,\"press\"), or pass a more exact name."}}));
    EXPECT_EQ(fixture.press({{"name", "Register"}}),
              (Json::Value{{"success", false},
                           {"error", "no_enabled_match"},
                           {"name", "Register"},
                           {"howToFix", "No enabled, pressable element's label matched. Inspect with "
                                        "find_elements(query:…), or press a ref directly via "
                                        "action(ref,\"press\")."}}));
    // The role narrows the search, humanized or raw.
    for (const char* role : {"button", "AXButton"}) {
        // Restricting the role to buttons drops the link, which leaves one candidate.
        EXPECT_EQ(fixture.press({{"name", "Sign"}, {"role", role}})["pressed"], "Sign in") << role;
    }
    // One press is recorded for each role spelling in the loop.
    EXPECT_TRUE(fixture.pressed == std::vector<std::string>({"Sign in", "Sign in"}));
}

TEST(PressByNameTool, ThePressIsAnsweredWithItsWindowWalkedAgain) {
    const Keypad fixture;
    fixture.app.window.add("AXGroup").description("Pad").add("AXButton").title("Go").actions({"AXPress"});
    SimulatedNodeBuilder jammed = fixture.app.window.add("AXButton");
    jammed.title("Stuck").actions({"AXPress"}).onAction("AXPress", [](auto&, auto) {
        return Platform::AXError::cannotComplete;
    });

    // Found by the search alone, the button has no stored window: its parent is unknown too, so the
    // button itself is walked.
    Json::Value answer = fixture.press({{"name", "Go"}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["ok"], true);
    const std::string go = answer["ref"];
    // The walked hierarchy is the button's own line: ref, humanized role, title and its press
    // action.
    EXPECT_EQ(answer["hierarchy"], go + " button \"Go\" - press");

    // Once the app's tree is stored, the whole window is.
    fixture.call("control_app", {{"identity", "Keypad"}});
    answer = fixture.press({{"name", "Go"}});
    // The answer now shows the whole window, including the sibling "Stuck" button.
    EXPECT_NE(answer["hierarchy"].get<std::string>().find("window \"Keypad\""), std::string::npos)
        << answer["hierarchy"];
    EXPECT_NE(answer["hierarchy"].get<std::string>().find("Stuck"), std::string::npos);

    answer = fixture.press({{"name", "Stuck"}});
    EXPECT_EQ(answer["success"], false);
    EXPECT_EQ(answer["ok"], false);
    // A failed press is reported through success and ok without an "error" key, and it still
    // includes the walked hierarchy.
    EXPECT_FALSE(answer.contains("error"));
    EXPECT_TRUE(answer.contains("hierarchy"));
}

} // namespace
} // namespace kestrio
