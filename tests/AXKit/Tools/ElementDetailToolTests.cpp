/*
 * Exercises "element_detail", which reads one referenced element in full: raw role and subrole,
 * texts, value and whether it is settable, raw action names, frame, activation point, attribute
 * names and guidance. It also checks that value truncation counts characters rather than bytes,
 * with a hard ceiling, and that a silent element or app yields element_not_ready rather than an
 * empty answer. The elapsed-time bounds use the simulated clock, together with the tool's own
 * readSeconds and the simulator's default messaging timeout.
 */
#include "AXKit/Tools/ElementDetailTool.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "Platform/Deadline.h"
#include "Support/AXToolFixture.h"
#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

TEST(ElementDetailTool, EverythingTheElementSaysAboutItself) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    Platform::SimulatedNodeBuilder box = app.window.add("AXCheckBox");
    // The custom action is listed by its name "Reset", while guidance receives the friendly
    // "press" for AXPress.
    box.subrole("AXToggle")
        .title("Bold")
        .identifier("format.bold")
        .help("Makes text bold")
        .value(AXValue::ofInteger(1), true)
        .control({{120, 140}, {20, 20}})
        .actions({"AXPress", "Name:Reset\ntarget: 0x1\nselector: reset:"});
    // Parameterized attribute names are set on the simulator directly, since the builder has no
    // setter for them.
    box.accessibility().setParameterizedAttributeNames(box.id(), {"AXBoundsForRange"});
    const std::string ref = fixture.ref(box.id());

    const Json::Value detail = fixture.call("element_detail", {{"ref", ref}});
    // The integer value 1 comes back as the text "1"; the activation point is the frame's centre,
    // 120 + 20/2 by 140 + 20/2; attributeNames is copied from the answer and checked separately
    // below.
    EXPECT_EQ(detail, (Json::Value{
                          {"ref", ref},
                          {"role", "AXCheckBox"},
                          {"subrole", "AXToggle"},
                          {"identifier", "format.bold"},
                          {"title", "Bold"},
                          {"description", ""},
                          {"help", "Makes text bold"},
                          {"value", "1"},
                          {"settable", true},
                          {"actions", {"AXPress", "Reset"}},
                          {"frame", {{"x", 120}, {"y", 140}, {"w", 20}, {"h", 20}}},
                          {"activationPoint", {{"x", 130}, {"y", 150}}},
                          {"attributeNames", detail["attributeNames"]},
                          {"parameterizedAttributes", {"AXBoundsForRange"}},
                          {"guidance", Guidance::forElement(ref, {"press", "Reset"}, true)},
                      }));
    const auto names = detail["attributeNames"].get<std::vector<std::string>>();
    for (const char* name : {"AXRole", "AXSubrole", "AXTitle", "AXValue", "AXPosition", "AXSize", "AXHelp"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(ElementDetailTool, WithoutGeometryFrameAndPointAreNullAndUnreadableTextsEmpty) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    Platform::SimulatedNodeBuilder group = app.window.add("AXGroup");
    // A title that is not text and a description whose read fails both come back as empty strings,
    // and without a control frame the frame and point are null.
    group.attribute("AXTitle", AXValue::ofInteger(3))
        .error("AXDescription", Platform::AXError::cannotComplete);
    const Json::Value detail = fixture.call("element_detail", {{"ref", fixture.ref(group.id())}});
    EXPECT_EQ(detail["frame"], nullptr);
    EXPECT_EQ(detail["activationPoint"], nullptr);
    EXPECT_EQ(detail["title"], "");
    EXPECT_EQ(detail["description"], "");
    EXPECT_EQ(detail["value"], "");
    EXPECT_EQ(detail["settable"], false);
    EXPECT_EQ(detail["actions"], Json::Value::array());
}

TEST(ElementDetailTool, TheValueIsCutToTheCallersLengthInCharacters) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    // Ten characters, one of them an accent on its own code point.
    const std::string text = "abcde\xCC\x81"
                             "fghij";
    // The text is ten characters but eleven code points, because the e and its accent count as
    // one.
    const std::string ref = fixture.ref(app.window.add("AXTextArea").value(AXValue::ofText(text)).id());
    struct Case {
        Json::Value maxValueLength;
        std::string value;
        bool truncated;
    };
    // 9 and 5 cut after whole characters, keeping the accent with its e; 0 and -20 still keep one
    // character; 1e300 leaves the value whole; 2.5 and the string "3" leave it whole as if no
    // limit were given.
    const Case cases[] = {
        {nullptr, text, false},
        {10, text, false},
        {9,
         "abcde\xCC\x81"
         "fghi",
         true},
        {5, "abcde\xCC\x81", true},
        {0, "a", true},
        {-20, "a", true},
        {1e300, text, false},
        {2.5, text, false},
        {"3", text, false},
    };
    for (const Case& c : cases) {
        const Json::Value detail =
            fixture.call("element_detail", {{"ref", ref}, {"maxValueLength", c.maxValueLength}});
        EXPECT_EQ(detail["value"], c.value) << c.maxValueLength.dump();
        EXPECT_EQ(detail.contains("valueTruncated"), c.truncated) << c.maxValueLength.dump();
        if (c.truncated) {
            EXPECT_EQ(detail["valueTruncated"], true);
            // valueLength always reports the full length in characters, not the cut one.
            EXPECT_EQ(detail["valueLength"], 10);
            EXPECT_EQ(detail["howToReadMore"],
                      "Re-call element_detail with a larger maxValueLength (up to 100000).");
        } else {
            EXPECT_FALSE(detail.contains("valueLength"));
            EXPECT_FALSE(detail.contains("howToReadMore"));
        }
    }
    // No value is ever longer than 100,000 characters.
    const std::string huge(150000, 'z');
    const std::string hugeRef = fixture.ref(app.window.add("AXTextArea").value(AXValue::ofText(huge)).id());
    const Json::Value detail =
        fixture.call("element_detail", {{"ref", hugeRef}, {"maxValueLength", 1000000}});
    // A million is capped at 100000 characters, while valueLength still reports all 150000.
    EXPECT_EQ(detail["value"].get<std::string>().size(), 100000u);
    EXPECT_EQ(detail["valueLength"], 150000);
}

TEST(ElementDetailTool, AnElementThatDoesNotAnswerIsNotReadyRatherThanEmpty) {
    struct Case {
        const char* name;
        std::function<void(const AXToolFixture&, std::int32_t pid, SimulatedNodeId)> silence;
    };
    const Case cases[] = {
        {"the element", [](const AXToolFixture& fixture, std::int32_t,
                           SimulatedNodeId node) { fixture.ax().setLatency(node, 1e6); }},
        {"its whole app", [](const AXToolFixture& fixture, std::int32_t pid,
                             SimulatedNodeId) { TestSupport::stopAnswering(fixture.ax(), pid); }},
        // Each call costs 10 ms: the liveness check and the role read answer, nothing after them.
        {"the element once its role is read",
         [](const AXToolFixture& fixture, std::int32_t, SimulatedNodeId node) {
             // The silence starts at 15 ms, during the second 10 ms call.
             fixture.ax().setCallCost(0.01);
             fixture.ax().scheduleAfter(0.015,
                                        [node](SimulatedAccessibility& ax) { ax.setLatency(node, 1e6); });
         }},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Editor");
        const SimulatedNodeId button = app.window.add("AXButton").title("Save").actions({"AXPress"}).id();
        const std::string ref = fixture.ref(button);
        c.silence(fixture, app.pid, button);
        // Timed on the simulated clock so the bound below is exact.
        const Platform::Stopwatch stopwatch(fixture.clock());
        EXPECT_EQ(fixture.call("element_detail", {{"ref", ref}}),
                  (Json::Value{
                      {"error", "element_not_ready"},
                      {"ref", ref},
                      {"howToFix", "The element did not answer (its app may be busy). Retry in a moment."}}))
            << c.name;
        // The reference's liveness check waits the app's default time, the reads their own.
        EXPECT_LE(stopwatch.elapsedSeconds(),
                  SimulatedAccessibility::defaultMessagingTimeout + ElementDetailTool::readSeconds + 1e-6)
            << c.name;
        // The reference is kept: once the element answers again, so does the tool.
        fixture.ax().setLatency(button, 0);
        // The retry uses the same ref, proving the failure did not drop it from the registry.
        const Json::Value retried = fixture.call("element_detail", {{"ref", ref}});
        EXPECT_EQ(retried["role"], "AXButton") << c.name << retried;
        EXPECT_EQ(retried["title"], "Save") << c.name << retried;
    }
}

TEST(ElementDetailTool, ASlowElementThatAnswersIsReadInFull) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const SimulatedNodeId field = app.window.add("AXTextField")
                                      .title("Name")
                                      .value(AXValue::ofText("Ada"), true)
                                      .control({{120, 140}, {200, 20}})
                                      .id();
    const std::string ref = fixture.ref(field);
    // A second for each of its fourteen reads.
    fixture.ax().setLatency(field, 1.0);
    // Each read answers after its one second, so every field is filled rather than
    // element_not_ready.
    const Json::Value detail = fixture.call("element_detail", {{"ref", ref}});
    EXPECT_EQ(detail["role"], "AXTextField") << detail;
    EXPECT_EQ(detail["title"], "Name");
    EXPECT_EQ(detail["value"], "Ada");
    EXPECT_EQ(detail["settable"], true);
    EXPECT_EQ(detail["frame"], (Json::Value{{"x", 120}, {"y", 140}, {"w", 200}, {"h", 20}}));
    EXPECT_FALSE(detail["parameterizedAttributes"].is_null());
    EXPECT_NE(detail["attributeNames"], Json::Value::array());
}

} // namespace
} // namespace kestrio
