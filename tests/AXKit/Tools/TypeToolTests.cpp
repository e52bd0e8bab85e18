/*
 * Tests the "type" tool. Form connects a RecordingInput's click and type callbacks to the tool
 * fixture. A click focuses whatever it hits unless clickFocuses is false, and lands decides when
 * typed or pasted text reaches a field's AXValue. The cases show the order of paths: an
 * accessibility insert first ("ax"), otherwise a focusing click and keystrokes, a value check, and
 * a paste retry. Each answer is checked for "via", "focused", notes and clipboard-restore keys.
 * Other tests cover typing into the current focus without a ref, argument and permission checks,
 * and the rewalked hierarchy appended to the answer.
 */
#include "AXKit/Tools/AXTools.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Support/AXToolFixture.h"
#include "Support/FakeEventPoster.h"
#include "Support/RecordingInput.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;
using TestSupport::RecordingInput;
using Restore = PasteOutcome::ClipboardRestore;

// These notes are compared verbatim with the tool's answers.
constexpr const char* notFocusedNote =
    "Typed after bringing the app forward, but this element isn't a focusable text field, so input went to "
    "the app's current key field (not necessarily this element). Verify via the hierarchy; target an "
    "{editable} ref for precise entry.";
constexpr const char* pasteUnchangedNote =
    "The field's value did not change after the clipboard paste; the ⌘V may not have reached this element. "
    "Verify via the hierarchy.";
constexpr const char* typedTwiceNote =
    "The keystrokes appear to have landed late and the paste retry landed too — the text appears twice. Use "
    "change_text to repair.";

// A form of fields, each behind the recording click and type callbacks. A click focuses what it hits
// unless a test says otherwise; what typing does to the field is the test's to say (`lands`).
struct Form : TestSupport::WithRecordingInput, AXToolFixture {
    // `now` appends at once, `late` after 2.0, `never` not at all, and `twice` appends during the
    // paste as well as for it.
    enum class Landing { now, late, twice, never };

    // Base classes are built in declaration order, so `input` exists before its callbacks are
    // passed to AXToolFixture.
    Form() : AXToolFixture(input.click(), input.type()) {
        input.onClick([this](const RecordingInput::Click& click) {
            if (clickFocuses) {
                // A click that hits nothing focuses nothing.
                if (const auto hit = ax().hitTest(click.x, click.y)) {
                    ax().focus(*hit);
                }
            }
        });
    }

    // An editable field; `insertable` says whether its selection can be replaced through the API.
    SimulatedNodeId field(bool insertable, const std::string& text = "base") const {
        SimulatedNodeBuilder node = app.window.add("AXTextField");
        // Each new field sits 30 lower than the one before. The first spans x 120–320 and y
        // 120–142, so its center is (220, 131).
        node.editableText(text).control({{120, 120 + 30.0 * fields++}, {200, 22}}).enabled(true);
        if (!insertable) {
            // When AXSelectedText fails, the selection cannot be replaced, so the accessibility
            // insert cannot be used.
            node.error("AXSelectedText", AXError::noValue);
        }
        return node.id();
    }

    // How the typed text reaches `node`: keystrokes now, later than the settle and the check (2 s after
    // the first change window), or never; a paste lands at once, and with `twice` it lands along with
    // the late keystrokes.
    void lands(SimulatedNodeId node, Landing keys, bool pasteLands = true) {
        // Each call replaces the typing handler, so only the last field given to lands reacts.
        input.onTyping([this, node, keys, pasteLands](const RecordingInput::Typing& typing) {
            // The value is read at the moment of appending, so a late append builds on whatever
            // the field holds by then.
            const auto append = [node, text = typing.text](Platform::SimulatedAccessibility& sim) {
                const auto value = sim.attribute(node, "AXValue");
                sim.setAttribute(node, "AXValue", AXValue::ofText(*value->asText() + text), true);
            };
            if (typing.paste) {
                // With `twice`, the late keystrokes are counted as arriving during the paste, so
                // the text lands once for them and once for the paste itself.
                if (keys == Landing::twice) {
                    append(ax());
                }
                if (pasteLands) {
                    append(ax());
                }
            } else if (keys == Landing::now) {
                append(ax());
            } else if (keys == Landing::late) {
                // The append runs 2.0 later on the simulation's scheduler, not during the typing
                // call.
                ax().scheduleAfter(2.0, append);
            }
        });
    }

    // The value is assumed to be present and textual, as it is for every field that `field` makes.
    std::string value(SimulatedNodeId node) const { return *ax().attribute(node, "AXValue")->asText(); }

    LaunchedApp app = launch("Form");
    bool clickFocuses = true;
    mutable int fields = 0;
};

TEST(TypeTool, AFieldThatTakesTheInsertAnswersAxWithoutClickOrKeystroke) {
    Form form;
    const SimulatedNodeId node = form.field(true);
    const std::string ref = form.ref(node);
    // `chars` counts characters as the user sees them: the emoji and its skin-tone modifier count
    // as one, which gives 7 here.
    for (const std::string text : {"Grüße 👋🏽", ""}) {
        const Json::Value answer = form.call("type", {{"ref", ref}, {"text", text}, {"refresh", "none"}});
        EXPECT_EQ(
            answer,
            (Json::Value{{"success", true}, {"ref", ref}, {"chars", text.empty() ? 0 : 7}, {"via", "ax"}}));
    }
    // The empty insert left the value unchanged after the first append.
    EXPECT_EQ(form.value(node), "baseGrüße 👋🏽");
    // The insert path posts no click and no keystroke.
    EXPECT_TRUE(form.input.clicks().empty());
    EXPECT_TRUE(form.input.typings().empty());
}

TEST(TypeTool, EveryKeystrokeAndPastePathAnswersWhichRan) {
    using Landing = Form::Landing;
    struct Case {
        const char* name;
        const char* via = nullptr;
        Landing keys;
        bool pasteLands;
        std::optional<double> ceiling = {};
        Json::Value expected; // besides "success", "ref" and "chars"
        std::string after;
        std::vector<bool> pasted; // one per typing call
    };
    // The case with a ceiling of 15.0 leaves too little time for a retry, so it reports
    // retrySkipped and leaves the value unchanged. A via of "Paste" with a capital P does not
    // force a paste, so it takes the keystroke path.
    const Case cases[] = {
        {.name = "keys land",
         .keys = Landing::now,
         .pasteLands = true,
         .expected = {{"focused", true}, {"via", "keys"}},
         .after = "base+x",
         .pasted = {false}},
        {.name = "keys land late, within the settle",
         .keys = Landing::late,
         .pasteLands = true,
         .expected = {{"focused", true}, {"via", "keys"}},
         .after = "base+x",
         .pasted = {false}},
        {.name = "keys read as a no-op: the paste retry lands",
         .keys = Landing::never,
         .pasteLands = true,
         .expected = {{"focused", true},
                      {"via", "paste_retry"},
                      {"clipboardRestore", "restored"},
                      {"clipboardHeldMs", 0}},
         .after = "base+x",
         .pasted = {false, true}},
        {.name = "the retry lands along with late keys",
         .keys = Landing::twice,
         .pasteLands = true,
         .expected = {{"focused", true},
                      {"via", "paste_retry"},
                      {"note", typedTwiceNote},
                      {"clipboardRestore", "restored"},
                      {"clipboardHeldMs", 0}},
         .after = "base+x+x",
         .pasted = {false, true}},
        {.name = "the retry changes nothing",
         .keys = Landing::never,
         .pasteLands = false,
         .expected = {{"focused", true},
                      {"via", "paste_retry"},
                      {"note", pasteUnchangedNote},
                      {"clipboardRestore", "restored"},
                      {"clipboardHeldMs", 0}},
         .after = "base",
         .pasted = {false, true}},
        {.name = "too little time left in the batch",
         .keys = Landing::never,
         .pasteLands = true,
         .ceiling = 15.0,
         .expected = {{"focused", true}, {"via", "keys"}, {"retrySkipped", true}},
         .after = "base",
         .pasted = {false}},
        {.name = "a forced paste lands",
         .via = "paste",
         .keys = Landing::never,
         .pasteLands = true,
         .expected =
             {{"focused", true}, {"via", "paste"}, {"clipboardRestore", "restored"}, {"clipboardHeldMs", 0}},
         .after = "base+x",
         .pasted = {true}},
        {.name = "a forced paste changes nothing",
         .via = "paste",
         .keys = Landing::never,
         .pasteLands = false,
         .expected = {{"focused", true},
                      {"via", "paste"},
                      {"note", pasteUnchangedNote},
                      {"clipboardRestore", "restored"},
                      {"clipboardHeldMs", 0}},
         .after = "base",
         .pasted = {true}},
        {.name = "another case of paste types keys",
         .via = "Paste",
         .keys = Landing::now,
         .pasteLands = true,
         .expected = {{"focused", true}, {"via", "keys"}},
         .after = "base+x",
         .pasted = {false}},
    };
    for (const Case& c : cases) {
        Form form;
        // Even an insertable field takes the keystroke path when a paste is forced; the others cannot
        // take the insert at all.
        const SimulatedNodeId node = form.field(c.via && std::string(c.via) == "paste");
        const std::string ref = form.ref(node);
        form.lands(node, c.keys, c.pasteLands);
        Json::Value arguments = {{"ref", ref}, {"text", "+x"}, {"refresh", "none"}};
        if (c.via) {
            arguments["via"] = c.via;
        }
        // withScopeCeiling limits the time the call may use, which is how the retry-skipped case
        // runs out of time.
        const Json::Value answer =
            c.ceiling
                ? ToolTimeout::withScopeCeiling(*c.ceiling, [&] { return form.call("type", arguments); })
                : form.call("type", arguments);
        Json::Value expected = c.expected;
        expected["success"] = true;
        expected["ref"] = ref;
        // The text "+x" counts as 2 characters.
        expected["chars"] = 2;
        EXPECT_EQ(answer, expected) << c.name;
        EXPECT_EQ(form.value(node), c.after) << c.name;
        const auto typings = form.input.typings();
        ASSERT_EQ(typings.size(), c.pasted.size()) << c.name;
        for (std::size_t i = 0; i < typings.size(); ++i) {
            EXPECT_EQ(typings[i].paste, c.pasted[i]) << c.name;
            // The first call may ask the field whether it took the text; the retry does not.
            EXPECT_EQ(typings[i].withProbe, i == 0) << c.name;
        }
        // Each case makes exactly one focusing click, at the first field's center.
        EXPECT_EQ(form.input.clicks(), (std::vector<RecordingInput::Click>{{220, 131, 1}})) << c.name;
    }
}

TEST(TypeTool, ElementsThatCannotBeCheckedOrClickedTakeKeystrokesAsTheyCome) {
    struct Case {
        const char* name;
        std::function<SimulatedNodeId(Form&)> make;
        Form::Landing keys;
        bool clicked;
        Json::Value expected; // besides "success", "ref", "chars" and "via": "keys"
    };
    const Case cases[] = {
        {"a secure field is never checked",
         [](Form& form) {
             const SimulatedNodeId node = form.field(false);
             // This field is never checked, so keystrokes that never land still produce no note
             // and no retry.
             form.ax().setAttribute(node, "AXSubrole", AXValue::ofText("AXSecureTextField"));
             return node;
         },
         Form::Landing::never,
         true,
         {{"focused", true}}},
        {"a field without activation point is focused through the API",
         [](Form& form) {
             // This field has a frame rather than a control and has no activation point, so it is
             // focused through the API instead of by a click.
             return form.app.window.add("AXTextField")
                 .editableText("base")
                 .error("AXSelectedText", AXError::noValue)
                 .frame({{120, 300}, {200, 22}})
                 .id();
         },
         Form::Landing::now,
         false,
         {{"focused", true}}},
        {"a button is focused through the API, never clicked",
         [](Form& form) {
             return form.app.window.add("AXButton")
                 .title("OK")
                 .actions({"AXPress"})
                 .control({{120, 340}, {60, 20}})
                 .id();
         },
         Form::Landing::never,
         false,
         {{"focused", false}, {"note", notFocusedNote}}},
        {"a field the click does not focus",
         [](Form& form) {
             // This is set before the field exists so that the one focusing click focuses nothing.
             form.clickFocuses = false;
             return form.field(false);
         },
         Form::Landing::now,
         true,
         {{"focused", false}, {"note", notFocusedNote}}},
    };
    for (const Case& c : cases) {
        Form form;
        const SimulatedNodeId node = c.make(form);
        const std::string ref = form.ref(node);
        // A paste never lands, but in these cases no retry is made anyway.
        form.lands(node, c.keys, false);
        const Json::Value answer = form.call("type", {{"ref", ref}, {"text", "abc"}, {"refresh", "none"}});
        Json::Value expected = c.expected;
        expected["success"] = true;
        expected["ref"] = ref;
        expected["chars"] = 3;
        expected["via"] = "keys";
        EXPECT_EQ(answer, expected) << c.name;
        EXPECT_EQ(form.input.clicks().size(), c.clicked ? 1u : 0u) << c.name;
        // Each case sends exactly one batch of keystrokes, with no paste retry.
        EXPECT_EQ(form.input.typings().size(), 1u) << c.name;
    }
}

TEST(TypeTool, TheFocusNoteStandsAheadOfTheLaterNotes) {
    Form form;
    form.clickFocuses = false;
    const SimulatedNodeId node = form.field(true);
    const std::string ref = form.ref(node);
    form.lands(node, Form::Landing::never, false);
    // The click does not focus the field, and the forced paste does not change it. Both notes
    // would apply, and the focus note wins.
    const Json::Value answer =
        form.call("type", {{"ref", ref}, {"text", "abc"}, {"via", "paste"}, {"refresh", "none"}});
    EXPECT_EQ(answer["note"], notFocusedNote);
}

TEST(TypeTool, FailedInputIsReportedByItsSuccessAndTheClipboardKeys) {
    struct Case {
        const char* name;
        TypeOutcome outcome;
        const char* via;
        Json::Value expected; // the answer's keys besides "ref", "focused" and "via"
    };
    // The outcome's fields give the answer: whether the input was posted, the number of characters
    // typed (1 when cut short), and an optional paste result with its restore state and held time.
    // Only "failed" and "restored_without_promises" add a clipboardWarning.
    const Case cases[] = {
        {"keystrokes cut short", {false, 1, std::nullopt}, nullptr, {{"success", false}, {"chars", 1}}},
        {"a paste not posted",
         {false, std::nullopt, PasteOutcome{false, Restore::nothingToRestore, 3}},
         "paste",
         {{"success", false},
          {"chars", 3},
          {"clipboardRestore", "nothing_to_restore"},
          {"clipboardHeldMs", 3}}},
        {"a restore that failed",
         {true, std::nullopt, PasteOutcome{true, Restore::failed, 612}},
         "paste",
         {{"success", true},
          {"chars", 3},
          {"clipboardRestore", "failed"},
          {"clipboardHeldMs", 612},
          {"clipboardWarning",
           "The user's previous clipboard contents could not be restored and were lost."}}},
        {"promised types lost",
         {true, std::nullopt, PasteOutcome{true, Restore::restoredWithoutPromises, 40}},
         "paste",
         {{"success", true},
          {"chars", 3},
          {"clipboardRestore", "restored_without_promises"},
          {"clipboardHeldMs", 40},
          {"clipboardWarning", "The clipboard was restored, but provider-backed content (e.g. file promises) "
                               "could not be preserved and was lost."}}},
        {"another program wrote the clipboard",
         {true, std::nullopt, PasteOutcome{true, Restore::skippedExternalWrite, 8}},
         "paste",
         {{"success", true},
          {"chars", 3},
          {"clipboardRestore", "skipped_external_write"},
          {"clipboardHeldMs", 8}}},
    };
    for (const Case& c : cases) {
        Form form;
        const SimulatedNodeId node = form.field(false);
        const std::string ref = form.ref(node);
        form.lands(node, Form::Landing::now);
        // The outcome is set again before the second call, so both calls see the same result.
        form.input.answerTyping(c.outcome);
        Json::Value arguments = {{"ref", ref}, {"text", "abc"}, {"refresh", "none"}};
        // Without a ref, the answer has no ref or focused key, and the tool types into whatever
        // has focus.
        Json::Value withoutRef = {{"text", "abc"}};
        if (c.via) {
            arguments["via"] = c.via;
            withoutRef["via"] = c.via;
        }
        Json::Value expected = c.expected;
        expected["ref"] = ref;
        expected["focused"] = true;
        expected["via"] = c.via ? "paste" : "keys";
        // With a reference a failure carries no "error"; without one it does.
        EXPECT_EQ(form.call("type", arguments), expected) << c.name;

        form.input.answerTyping(c.outcome);
        expected = c.expected;
        // Only an outcome that was not posted adds an error, and only on the call without a ref.
        if (!c.outcome.posted) {
            expected["error"] = "event_creation_failed";
        }
        EXPECT_EQ(form.call("type", withoutRef), expected) << c.name;
    }
}

TEST(TypeTool, WithoutReferenceItTypesIntoTheFocusDirectly) {
    Form form;
    // Typing without a ref makes no click and no probe, and the answer has only success, chars
    // and, for a paste, the clipboard keys.
    EXPECT_EQ(form.call("type", {{"text", "héllo"}}), (Json::Value{{"success", true}, {"chars", 5}}));
    EXPECT_EQ(
        form.call("type", {{"text", "héllo"}, {"via", "paste"}}),
        (Json::Value{
            {"success", true}, {"chars", 5}, {"clipboardRestore", "restored"}, {"clipboardHeldMs", 0}}));
    const auto typings = form.input.typings();
    ASSERT_EQ(typings.size(), 2u);
    EXPECT_FALSE(typings[0].paste);
    EXPECT_TRUE(typings[1].paste);
    EXPECT_FALSE(typings[0].withProbe || typings[1].withProbe);
    EXPECT_TRUE(form.input.clicks().empty());
}

TEST(TypeTool, ArgumentsAndGatesComeFirst) {
    Form form;
    const SimulatedNodeId node = form.field(true);
    const std::string ref = form.ref(node);
    struct Case {
        Json::Value arguments;
        Json::Value expected;
    };
    // The checks come in this order: missing or non-string text, then a refresh scope other than
    // exactly parent, window or none ("Window" is rejected), then a non-string ref, then a ref
    // that resolves to nothing.
    const Case cases[] = {
        {{{"ref", ref}}, {{"success", false}, {"error", "missing_text"}}},
        {{{"text", 5}, {"ref", ref}}, {{"success", false}, {"error", "missing_text"}}},
        {{{"text", "a"}, {"ref", ref}, {"refresh", "Window"}},
         {{"success", false}, {"error", "invalid_refresh_scope"}, {"valid", {"parent", "window", "none"}}}},
        {{{"text", "a"}, {"ref", 5}},
         {{"success", false},
          {"error", "invalid_ref_type"},
          {"howToFix", "`ref` must be a string from a prior snapshot/find; omit it entirely to type into the "
                       "current focus."}}},
        {{{"text", "a"}, {"ref", ""}},
         {{"success", false},
          {"error", "stale_ref"},
          {"ref", ""},
          {"howToFix", "Re-run control_app to refresh refs."}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form.call("type", c.arguments), c.expected) << c.arguments;
    }
    // None of the rejected calls changed the field.
    EXPECT_EQ(form.value(node), "base");

    // From here on clicks are not posted. The field below is not insertable, so it needs the
    // focusing click, and the call fails before any typing.
    form.input.answerClicks(false);
    const SimulatedNodeId keysOnly = form.field(false);
    const std::string keysRef = form.ref(keysOnly);
    EXPECT_EQ(
        form.call("type", {{"ref", keysRef}, {"text", "a"}}),
        (Json::Value{{"success", false},
                     {"error", "event_creation_failed"},
                     {"ref", keysRef},
                     {"howToFix", "The focus click could not be posted, so nothing was typed. Check that "
                                  "the host still holds Accessibility."}}));
    EXPECT_TRUE(form.input.typings().empty());

    // Without the permission to post events, nothing is read.
    AXToolContext denied = form.context();
    const auto poster = std::make_shared<TestSupport::FakeEventPoster>();
    poster->allowPosting(false);
    denied.tools.platform.eventPoster = poster;
    // Both type and click refuse before reading their arguments. With posting allowed, the
    // non-string ref would have given invalid_ref_type instead.
    for (const ToolPtr& tool : AXTools::all(denied)) {
        if (tool->name() == "type" || tool->name() == "click") {
            EXPECT_EQ(
                tool->call({{"ref", 5}}),
                R"({"success":false,"error":"post_event_access_denied","howToFix":"Grant Accessibility )"
                R"((post-event access) to the host in System Settings ‣ Privacy & Security ‣ )"
                R"(Accessibility"})");
        }
    }
}

TEST(TypeTool, TheAnswerEndsWithTheRewalkedParent) {
    Form form;
    const SimulatedNodeId node = form.field(true);
    const std::string ref = form.ref(node);
    // With refresh omitted, the answer includes a hierarchy walked after the insert, so it shows
    // the new value "baseabc".
    const Json::Value answer = form.call("type", {{"ref", ref}, {"text", "abc"}});
    EXPECT_EQ(answer["via"], "ax");
    ASSERT_TRUE(answer.contains("hierarchy")) << answer;
    EXPECT_NE(answer["hierarchy"].get<std::string>().find("baseabc"), std::string::npos)
        << answer["hierarchy"];
}

} // namespace
} // namespace kestrio
