#include "KestrioMCPCore/Guidance/Guidance.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using TestSupport::AXToolFixture;

TEST(ElementDetailTool, EverythingTheElementSaysAboutItself) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    Platform::SimulatedNodeBuilder box = app.window.add("AXCheckBox");
    box.subrole("AXToggle")
        .title("Bold")
        .identifier("format.bold")
        .help("Makes text bold")
        .value(AXValue::ofInteger(1), true)
        .control({{120, 140}, {20, 20}})
        .actions({"AXPress", "Name:Reset\ntarget: 0x1\nselector: reset:"});
    box.accessibility().setParameterizedAttributeNames(box.id(), {"AXBoundsForRange"});
    const std::string ref = fixture.ref(box.id());

    const Json::Value detail = fixture.call("element_detail", {{"ref", ref}});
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
    const std::string ref = fixture.ref(app.window.add("AXTextArea").value(AXValue::ofText(text)).id());
    struct Case {
        Json::Value maxValueLength;
        std::string value;
        bool truncated;
    };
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
    EXPECT_EQ(detail["value"].get<std::string>().size(), 100000u);
    EXPECT_EQ(detail["valueLength"], 150000);
}

} // namespace
} // namespace kestrio
