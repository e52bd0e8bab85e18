/*
 * Exercises AXElement against a simulated accessibility layer. Each test builds nodes under the
 * fixture's "Main" window and shapes their replies with attribute values, errors, latency and
 * batch behaviours. It then checks what the wrapper returns and which calls it made. The call log
 * is cleared before each measured read, so callCount, totalCalls and namesOf see only that read.
 * The snapshot cases run three ways, one batched read and two forced fallbacks to single reads,
 * and all three must give the same record. Timing tests read the fixture's clock, which the
 * assertions expect to move by exact latency and timeout amounts.
 */
#include "AXKit/AXElement.h"

#include "Platform/AXNames.h"
#include "Platform/Deadline.h"
#include "Support/SimulatedAppBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

using namespace kestrio;
using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Call = SimulatedAccessibility::Call;
using Batch = SimulatedAccessibility::BatchBehaviour;

namespace {

// Each test gets a fresh simulated app. window is declared after fixture because members are built
// in declaration order, and the window is made by the fixture.
class AXElementTest : public ::testing::Test {
protected:
    // The attribute names of every call of one kind since the log was last cleared.
    std::vector<std::string> namesOf(Call call) const {
        // Names come in log order, and each record of the requested kind adds every name it
        // carries.
        std::vector<std::string> names;
        for (const auto& record : fixture.ax().calls()) {
            if (record.call == call) {
                names.insert(names.end(), record.names.begin(), record.names.end());
            }
        }
        return names;
    }

    TestSupport::SimulatedAppBuilder fixture;
    SimulatedNodeBuilder window = fixture.window("Main");
};

// --- The batched read and its fallback ------------------------------------------------------------

struct SnapshotCase {
    // name labels failures through SCOPED_TRACE; setup shapes a fresh node, and check inspects the
    // record read from it.
    const char* name;
    std::function<void(SimulatedNodeBuilder&)> setup;
    std::function<void(const AXElement::SnapshotAttributes&)> check;
};

// Shared non-finite inputs for the cases that expect a field to be dropped.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Every case node starts as an AXGroup under the window, which is why the role reads as "AXGroup"
// where a case leaves it alone.
const std::vector<SnapshotCase> snapshotCases = {
    {"integer value", [](SimulatedNodeBuilder& n) { n.value(AXValue::ofInteger(3)); },
     [](const auto& r) {
         EXPECT_EQ(r.value, "3");
         // An integer value fills both the text and the numeric field.
         EXPECT_EQ(r.numericValue, 3.0);
     }},
    {"text value", [](SimulatedNodeBuilder& n) { n.value(AXValue::ofText("abc")); },
     [](const auto& r) {
         EXPECT_EQ(r.value, "abc");
         // Text that is not a number gives no numeric value.
         EXPECT_FALSE(r.numericValue);
     }},
    {"float values", [](SimulatedNodeBuilder& n) { n.value(AXValue::ofFloat(0.25)).range(101.0, 1e300); },
     [](const auto& r) {
         EXPECT_EQ(r.value, "0.25");
         // range sets the minimum and maximum, and 1e300 comes back as given.
         EXPECT_EQ(r.minValue, 101.0);
         EXPECT_EQ(r.maxValue, 1e300);
     }},
    {"whole float and boolean as numbers",
     [](SimulatedNodeBuilder& n) {
         n.value(AXValue::ofFloat(101.0)).attribute("AXMinValue", AXValue::ofBoolean(true));
     },
     [](const auto& r) {
         // A whole float is rendered without a fractional part, and a boolean minimum reads as 1.
         EXPECT_EQ(r.value, "101");
         EXPECT_EQ(r.minValue, 1.0);
     }},
    {"boolean value reads as a number", [](SimulatedNodeBuilder& n) { n.value(AXValue::ofBoolean(true)); },
     [](const auto& r) {
         EXPECT_EQ(r.value, "1");
         EXPECT_EQ(r.numericValue, 1.0);
     }},
    {"value of another kind",
     [](SimulatedNodeBuilder& n) {
         // A point value has no text or numeric form, so both fields stay empty.
         n.value(AXValue::ofPoint({1, 2}));
     },
     [](const auto& r) {
         EXPECT_FALSE(r.value);
         EXPECT_FALSE(r.numericValue);
     }},
    {"integer conversions truncate and saturate",
     [](SimulatedNodeBuilder& n) {
         n.attribute("AXDisclosureLevel", AXValue::ofFloat(2.9))
             .attribute("AXRowCount", AXValue::ofFloat(-2.9))
             .attribute("AXColumnCount", AXValue::ofFloat(1e300));
     },
     [](const auto& r) {
         // Float counts are truncated toward zero, 2.9 to 2 and -2.9 to -2. Values beyond the
         // int64 range saturate at its maximum.
         EXPECT_EQ(r.disclosureLevel, 2);
         EXPECT_EQ(r.rowCount, -2);
         EXPECT_EQ(r.columnCount, std::numeric_limits<std::int64_t>::max());
     }},
    {"non-finite and textual counts are absent",
     [](SimulatedNodeBuilder& n) {
         n.attribute("AXDisclosureLevel", AXValue::ofFloat(nan))
             .attribute("AXRowCount", AXValue::ofFloat(-infinity))
             .attribute("AXColumnCount", AXValue::ofText("4"));
     },
     [](const auto& r) {
         // NaN, negative infinity and a number written as text all leave the counts absent rather
         // than converted.
         EXPECT_FALSE(r.disclosureLevel);
         EXPECT_FALSE(r.rowCount);
         EXPECT_FALSE(r.columnCount);
     }},
    {"frame",
     [](SimulatedNodeBuilder& n) {
         n.frame({{10, 20}, {30, 40}});
     },
     [](const auto& r) {
         EXPECT_EQ(r.frame, (Platform::Rect{{10, 20}, {30, 40}}));
     }},
    {"frame with negative size stays a frame",
     [](SimulatedNodeBuilder& n) {
         n.frame({{10, 20}, {-30, 40}});
     },
     [](const auto& r) {
         // A negative width is kept, because only missing, wrong-kind or non-finite parts drop the
         // frame.
         EXPECT_EQ(r.frame, (Platform::Rect{{10, 20}, {-30, 40}}));
     }},
    {"position without size",
     [](SimulatedNodeBuilder& n) {
         // The frame needs both position and size, so a failed size read drops it.
         n.frame({{10, 20}, {30, 40}}).error("AXSize", AXError::failure);
     },
     [](const auto& r) { EXPECT_FALSE(r.frame); }},
    {"position of the wrong kind",
     [](SimulatedNodeBuilder& n) {
         // A size value stored under AXPosition is the wrong kind and drops the frame.
         n.frame({{10, 20}, {30, 40}}).attribute("AXPosition", AXValue::ofSize({10, 20}));
     },
     [](const auto& r) { EXPECT_FALSE(r.frame); }},
    {"non-finite position",
     [](SimulatedNodeBuilder& n) {
         n.frame({{nan, 20}, {30, 40}});
     },
     [](const auto& r) { EXPECT_FALSE(r.frame); }},
    {"URL object", [](SimulatedNodeBuilder& n) { n.url("https://example.org/a?b=c"); },
     [](const auto& r) { EXPECT_EQ(r.url, "https://example.org/a?b=c"); }},
    {"URL given as text",
     [](SimulatedNodeBuilder& n) { n.attribute("AXURL", AXValue::ofText("https://example.org")); },
     [](const auto& r) { EXPECT_FALSE(r.url); }},
    {"disclosing only as a real boolean",
     [](SimulatedNodeBuilder& n) { n.attribute("AXDisclosing", AXValue::ofInteger(1)); },
     [](const auto& r) { EXPECT_FALSE(r.isDisclosing); }},
    {"disclosing boolean",
     [](SimulatedNodeBuilder& n) { n.attribute("AXDisclosing", AXValue::ofBoolean(false)); },
     [](const auto& r) { EXPECT_EQ(r.isDisclosing, false); }},
    {"column titles",
     [](SimulatedNodeBuilder& n) {
         n.attribute("AXColumnTitles", AXValue::ofArray({AXValue::ofText("Name"), AXValue::ofText("Size")}));
     },
     [](const auto& r) {
         EXPECT_EQ(r.columnTitles, (std::vector<std::string>{"Name", "Size"}));
     }},
    {"column titles with a number among them",
     [](SimulatedNodeBuilder& n) {
         // One non-text entry discards the whole title list, not just that entry.
         n.attribute("AXColumnTitles", AXValue::ofArray({AXValue::ofText("Name"), AXValue::ofInteger(2)}));
     },
     [](const auto& r) { EXPECT_FALSE(r.columnTitles); }},
    {"children slot holding an error",
     [](SimulatedNodeBuilder& n) {
         n.add("AXButton");
         // A failed children read counts as no slot at all, even though the node has a real child.
         // Unlike cannotComplete, it is not reported as unanswered.
         n.error("AXChildren", AXError::failure);
     },
     [](const auto& r) {
         EXPECT_TRUE(r.children.empty());
         EXPECT_FALSE(r.childrenSlotPresent);
         EXPECT_FALSE(r.childrenUnanswered);
     }},
    {"children the app did not answer for",
     [](SimulatedNodeBuilder& n) {
         n.add("AXButton");
         // cannotComplete is the error that marks the children as unanswered.
         n.error("AXChildren", AXError::cannotComplete);
     },
     [](const auto& r) {
         EXPECT_TRUE(r.children.empty());
         EXPECT_FALSE(r.childrenSlotPresent);
         EXPECT_TRUE(r.childrenUnanswered);
     }},
    {"children slot holding null", [](SimulatedNodeBuilder& n) { n.attribute("AXChildren", AXValue()); },
     [](const auto& r) {
         // A null children value also counts as no slot.
         EXPECT_TRUE(r.children.empty());
         EXPECT_FALSE(r.childrenSlotPresent);
     }},
    {"empty children", [](SimulatedNodeBuilder&) {},
     [](const auto& r) {
         // With no setup the node answers with an empty list, so the slot is present but empty.
         EXPECT_TRUE(r.children.empty());
         EXPECT_TRUE(r.childrenSlotPresent);
     }},
    {"children of the wrong kind are present but empty",
     [](SimulatedNodeBuilder& n) { n.attribute("AXChildren", AXValue::ofText("none")); },
     [](const auto& r) {
         // A non-array children value still counts as an answered slot.
         EXPECT_TRUE(r.children.empty());
         EXPECT_TRUE(r.childrenSlotPresent);
     }},
    {"children list keeps only elements",
     [](SimulatedNodeBuilder& n) {
         const SimulatedNodeId a = n.add("AXButton").id();
         // A mixed array keeps its element entries and drops the text.
         n.attribute("AXChildren", AXValue::ofArray({AXValue::ofText("x"),
                                                     AXValue::ofElement(n.accessibility().handle(a))}));
     },
     [](const auto& r) { EXPECT_EQ(r.children.size(), 1u); }},
    {"texts of the wrong kind and errors",
     [](SimulatedNodeBuilder& n) {
         // A wrong-kind value, an error reply, null and an error value each leave their text field
         // absent. help holds real text and is kept.
         n.attribute("AXTitle", AXValue::ofInteger(7))
             .error("AXSubrole", AXError::noValue)
             .attribute("AXDescription", AXValue())
             .attribute("AXHelp", AXValue::ofText("help"))
             .attribute("AXIdentifier", AXValue::ofError(AXError::failure));
     },
     [](const auto& r) {
         EXPECT_EQ(r.role, "AXGroup");
         EXPECT_FALSE(r.title);
         EXPECT_FALSE(r.subrole);
         EXPECT_FALSE(r.axDescription);
         EXPECT_FALSE(r.identifier);
         EXPECT_EQ(r.help, "help");
     }},
    {"huge texts pass whole",
     [](SimulatedNodeBuilder& n) {
         // A 1 MiB title comes back uncut. An empty placeholder is present as an empty string
         // rather than absent, and the multi-byte euro sign passes unchanged.
         n.title(std::string(1 << 20, 'x')).placeholder("").valueDescription("€");
     },
     [](const auto& r) {
         EXPECT_EQ(r.title->size(), 1u << 20);
         EXPECT_EQ(r.placeholder, "");
         EXPECT_EQ(r.valueDescription, "€");
     }},
    {"an element listing itself",
     [](SimulatedNodeBuilder& n) { n.accessibility().appendChild(n.id(), n.id()); },
     [](const auto& r) { EXPECT_EQ(r.children.size(), 1u); }},
};

// For each case, the batched read must take exactly one call in all, a copyMultiple. The two
// forced fallbacks must then reproduce that record field for field.
TEST_F(AXElementTest, SnapshotDecodesEveryFieldAlikeByBatchAndBySingleReads) {
    for (const auto& c : snapshotCases) {
        SCOPED_TRACE(c.name);
        SimulatedNodeBuilder node = window.add("AXGroup");
        c.setup(node);
        const AXElement subject = fixture.element(node.id());

        fixture.ax().clearCalls();
        const auto batched = subject.snapshotAttributes();
        EXPECT_EQ(fixture.ax().totalCalls(), 1u);
        EXPECT_EQ(fixture.ax().callCount(Call::copyMultiple), 1u);
        c.check(batched);

        for (const Batch behaviour : {Batch::failWholeCall, Batch::dropLastSlot}) {
            // A refused batch followed by an unanswered child list ends the single reads (below).
            if (behaviour == Batch::failWholeCall && batched.childrenUnanswered) {
                continue;
            }
            fixture.ax().setBatchBehaviour(node.id(), behaviour);
            fixture.ax().clearCalls();
            EXPECT_EQ(subject.snapshotAttributes(), batched);
            // The refused batch still shows as one copyMultiple, and the record is then rebuilt
            // from at least 18 single reads.
            EXPECT_EQ(fixture.ax().callCount(Call::copyMultiple), 1u);
            EXPECT_GE(fixture.ax().callCount(Call::copyAttribute), 18u);
        }
    }
}

TEST_F(AXElementTest, AfterAnUnansweredBatchTheSingleReadsEndAtTheFirstUnansweredOne) {
    // The button's title and URL both cannot complete, so the two fallback modes differ only in
    // whether that silence ends the reads.
    SimulatedNodeBuilder node = fixture.button(window, "Save");
    node.error("AXTitle", AXError::cannotComplete).error("AXURL", AXError::cannotComplete);
    const AXElement subject = fixture.element(node.id());

    // The batch refused for another reason: every attribute is read, silent ones included.
    fixture.ax().setBatchBehaviour(node.id(), Batch::dropLastSlot);
    fixture.ax().clearCalls();
    EXPECT_EQ(subject.snapshotAttributes().role, "AXButton");
    // Twenty single reads cover every snapshot attribute, including the two that cannot complete.
    EXPECT_EQ(fixture.ax().callCount(Call::copyAttribute), 20u);

    // The batch unanswered: the reads go on through answers and stop at the title, the first silence.
    fixture.ax().setBatchBehaviour(node.id(), Batch::failWholeCall);
    fixture.ax().clearCalls();
    const AXElement::SnapshotAttributes record = subject.snapshotAttributes();
    // Children are read first, so childrenSlotPresent is set before the reads stop. Fields later
    // in the order, such as the frame, stay absent.
    EXPECT_EQ(namesOf(Call::copyAttribute),
              (std::vector<std::string>{"AXChildren", "AXRole", "AXSubrole", "AXIdentifier", "AXTitle"}));
    EXPECT_EQ(record.role, "AXButton");
    EXPECT_EQ(record.title, std::nullopt);
    EXPECT_EQ(record.frame, std::nullopt);
    EXPECT_TRUE(record.childrenSlotPresent);
    EXPECT_FALSE(record.childrenUnanswered);

    // With the role now unanswered, the signature fallback asks only for the role and returns an
    // empty signature.
    node.error("AXRole", AXError::cannotComplete);
    fixture.ax().clearCalls();
    const AXElement::SignatureAttributes signature = subject.signatureAttributes();
    EXPECT_EQ(namesOf(Call::copyAttribute), (std::vector<std::string>{"AXRole"}));
    EXPECT_EQ(signature, AXElement::SignatureAttributes{});
}

TEST_F(AXElementTest, AnElementThatStoppedAnsweringCostsTwoTimeoutsNotOnePerAttribute) {
    SimulatedNodeBuilder node = fixture.button(window, "Hung");
    // A latency of 30 against a 1-second timeout makes every call to this node time out.
    fixture.ax().setLatency(node.id(), 30);
    const AXElement subject = fixture.element(node.id());
    subject.setMessagingTimeout(1.0f);

    const Platform::Stopwatch snapshot(fixture.clock());
    const AXElement::SnapshotAttributes record = subject.snapshotAttributes();
    // Two seconds: the batch times out, then the first single read does, and the reads stop there
    // instead of costing a second per attribute.
    EXPECT_DOUBLE_EQ(snapshot.elapsedSeconds(), 2.0);
    EXPECT_EQ(record.role, std::nullopt);
    EXPECT_TRUE(record.childrenUnanswered);

    const Platform::Stopwatch signature(fixture.clock());
    EXPECT_EQ(subject.signatureAttributes(), AXElement::SignatureAttributes{});
    EXPECT_DOUBLE_EQ(signature.elapsedSeconds(), 2.0);
}

TEST_F(AXElementTest, SingleReadsSkipTheSizeWhenThePositionFailed) {
    SimulatedNodeBuilder node = window.add("AXGroup");
    // The position cannot complete and the batch is refused, so both reads below go through single
    // reads.
    node.frame({{1, 2}, {3, 4}}).error("AXPosition", AXError::cannotComplete);
    fixture.ax().setBatchBehaviour(node.id(), Batch::failWholeCall);
    fixture.ax().clearCalls();

    EXPECT_FALSE(fixture.element(node.id()).snapshotAttributes().frame);
    EXPECT_FALSE(fixture.element(node.id()).frame());
    const auto singles = namesOf(Call::copyAttribute);
    // Neither the snapshot nor frame() asks for AXSize once AXPosition has failed. Each asks for
    // the position once, and the children are asked before anything else.
    EXPECT_EQ(std::count(singles.begin(), singles.end(), "AXSize"), 0);
    EXPECT_EQ(std::count(singles.begin(), singles.end(), "AXPosition"), 2);
    EXPECT_EQ(singles.front(), "AXChildren");
    // The value is read once for both of its fields.
    EXPECT_EQ(std::count(singles.begin(), singles.end(), "AXValue"), 1);
}

TEST_F(AXElementTest, SignatureReadIsOneBatchWithTheSameFallback) {
    SimulatedNodeBuilder node = window.add("AXSlider");
    node.value(AXValue::ofFloat(0.5));
    node.add("AXValueIndicator");
    const AXElement subject = fixture.element(node.id());

    fixture.ax().clearCalls();
    // One call in all: the signature is a single batch carrying role, value and children.
    const auto batched = subject.signatureAttributes();
    EXPECT_EQ(fixture.ax().totalCalls(), 1u);
    EXPECT_EQ(batched.role, "AXSlider");
    EXPECT_EQ(batched.value, "0.5");
    EXPECT_EQ(batched.children.size(), 1u);

    fixture.ax().setBatchBehaviour(node.id(), Batch::dropLastSlot);
    // With the last slot dropped, the single-read fallback must rebuild the same signature.
    EXPECT_EQ(subject.signatureAttributes(), batched);
}

// --- Typed getters ----------------------------------------------------------------------------------

TEST_F(AXElementTest, FlagsHaveTheirOwnDefaults) {
    // With nothing set, the defaults differ by flag: enabled is true, while focused and disclosing
    // are false.
    const SimulatedNodeId bare = window.add("AXGroup").id();
    EXPECT_TRUE(fixture.element(bare).isEnabled());
    EXPECT_FALSE(fixture.element(bare).isFocused());
    EXPECT_FALSE(fixture.element(bare).isDisclosing());

    struct Case {
        AXValue enabled;
        bool expected;
    };
    // isEnabled is false only for boolean false or integer 0. A float 1, integer 2, the text
    // "false" and null all leave it true.
    for (const auto& [value, expected] : std::vector<Case>{{AXValue::ofBoolean(false), false},
                                                           {AXValue::ofInteger(0), false},
                                                           {AXValue::ofFloat(1), true},
                                                           {AXValue::ofInteger(2), true},
                                                           {AXValue::ofText("false"), true},
                                                           {AXValue(), true}}) {
        const SimulatedNodeId id = window.add("AXButton").attribute("AXEnabled", value).id();
        EXPECT_EQ(fixture.element(id).isEnabled(), expected);
    }
    // An unanswered AXEnabled also keeps the default of true.
    const SimulatedNodeId erroring = window.add("AXButton").error("AXEnabled", AXError::cannotComplete).id();
    EXPECT_TRUE(fixture.element(erroring).isEnabled());

    // isFocused takes only a real boolean, so an integer 1 reads as not focused, unlike the
    // numbers AXEnabled accepts.
    const SimulatedNodeId focusedAsNumber =
        window.add("AXButton").attribute("AXFocused", AXValue::ofInteger(1)).id();
    EXPECT_FALSE(fixture.element(focusedAsNumber).isFocused());
}

TEST_F(AXElementTest, ElementAttributesAndListsRefuseOtherKinds) {
    const SimulatedNodeId field = fixture.textField(window, "hello").id();
    const AXElement subject = fixture.element(field);
    // The field's parent and window are both the window, whose parent is the application element.
    // The caret sits at the end of "hello", at offset 5 with length 0.
    EXPECT_EQ(subject.parent(), fixture.element(window.id()));
    EXPECT_EQ(subject.window(), fixture.element(window.id()));
    EXPECT_EQ(fixture.element(window.id()).parent(), fixture.appElement());
    EXPECT_EQ(subject.numberOfCharacters(), 5);
    EXPECT_EQ(subject.selectedTextRange(), (Platform::AXRange{5, 0}));
    EXPECT_EQ(subject.activationPoint(), (Platform::Point{220, 191}));
    // A text field has no menu bar, so that element reply carries no value, and childCount is a
    // present 0 rather than absent.
    EXPECT_FALSE(subject.elementReply(Platform::AXAttribute::menuBar).value);
    EXPECT_EQ(subject.childCount(), 0u);

    // Every element, list, range, point and count attribute here holds the wrong kind of value.
    const SimulatedNodeId odd = window.add("AXGroup")
                                    .attribute("AXParent", AXValue::ofText("window"))
                                    .attribute("AXChildren", AXValue::ofInteger(3))
                                    .attribute("AXVisibleRows", AXValue::ofArray({}))
                                    .attribute("AXSelectedTextRange", AXValue::ofPoint({1, 2}))
                                    .attribute("AXActivationPoint", AXValue::ofSize({1, 2}))
                                    .attribute("AXNumberOfCharacters", AXValue::ofFloat(nan))
                                    .id();
    const AXElement broken = fixture.element(odd);
    EXPECT_FALSE(broken.parent());
    EXPECT_TRUE(broken.children().empty());
    // childCount is absent here, unlike the present 0 above. visibleRows returns an empty list,
    // where selectedRows returns nothing.
    EXPECT_FALSE(broken.childCount());
    EXPECT_EQ(broken.visibleRows(), std::vector<AXElement>{});
    EXPECT_FALSE(broken.selectedRows());
    EXPECT_FALSE(broken.selectedTextRange());
    EXPECT_FALSE(broken.activationPoint());
    EXPECT_FALSE(broken.numberOfCharacters());
    EXPECT_TRUE(broken.windows().empty());
}

TEST_F(AXElementTest, HasWindowStopsAtTheFirstWindowChild) {
    fixture.window("Second");
    fixture.window("Third");
    fixture.ax().clearCalls();
    // With Main and two more windows, a true result alone would not show the early stop; the call
    // log below does.
    EXPECT_TRUE(fixture.appElement().hasWindow());
    // The children, then the role of the first child only.
    EXPECT_EQ(namesOf(Call::copyAttribute), (std::vector<std::string>{"AXChildren", "AXRole"}));

    // An app whose windows are listed only under "AXWindows".
    SimulatedNodeBuilder other = fixture.addApp(77, "Other");
    const SimulatedNodeId hidden = other.add("AXGroup").id();
    other.attribute("AXWindows", AXValue::ofArray({AXValue::ofElement(fixture.handle(hidden))}));
    // AXWindows naming a group is enough for hasWindow, even though no child has a window role.
    EXPECT_TRUE(AXElement::application(fixture.ax(), 77).hasWindow());
    // An empty AXWindows list and a pid with no app both give false.
    other.attribute("AXWindows", AXValue::ofArray({}));
    EXPECT_FALSE(AXElement::application(fixture.ax(), 77).hasWindow());
    EXPECT_FALSE(AXElement::application(fixture.ax(), 999).hasWindow());
}

TEST_F(AXElementTest, HitTestingAndFocusThroughTheSystemWideElement) {
    const SimulatedNodeId button = fixture.button(window, "OK", {{300, 300}, {80, 24}}).id();
    const AXElement systemWide = AXElement::systemWide(fixture.ax());
    // (310, 310) lies inside the button at (300, 300), sized 80 by 24, so the system-wide and
    // application hit tests agree on it. (150, 150) lies only inside the window.
    EXPECT_EQ(systemWide.elementAtPosition(310, 310), fixture.element(button));
    EXPECT_EQ(fixture.appElement().elementAtPosition(310, 310), fixture.element(button));
    EXPECT_EQ(systemWide.elementAtPosition(150, 150), fixture.element(window.id()));
    // A point outside every element and a NaN coordinate both find nothing.
    EXPECT_FALSE(systemWide.elementAtPosition(5, 5));
    EXPECT_FALSE(systemWide.elementAtPosition(std::nanf(""), 5));

    // Nothing is focused at first. After setFocused, the system-wide, application and element
    // reads all agree on the button.
    EXPECT_FALSE(systemWide.focusedElement());
    EXPECT_TRUE(fixture.element(button).setFocused());
    EXPECT_EQ(systemWide.focusedElement(), fixture.element(button));
    EXPECT_TRUE(fixture.element(button).isFocused());
    EXPECT_EQ(fixture.appElement().focusedElement(), fixture.element(button));
}

// --- Names ------------------------------------------------------------------------------------------

TEST_F(AXElementTest, NameListsAreEmptyUnlessAnArrayOfTexts) {
    SimulatedNodeBuilder node = window.add("AXButton");
    // The second name is a multi-line action description. rawActionNames returns it as given,
    // while actions() reduces it to its Name value.
    node.actions({"AXPress", "Name:Archive\nTarget:0x1\nSelector:archive:"});
    EXPECT_EQ(fixture.element(node.id()).rawActionNames(),
              (std::vector<std::string>{"AXPress", "Name:Archive\nTarget:0x1\nSelector:archive:"}));
    EXPECT_EQ(fixture.element(node.id()).actions(), (std::vector<std::string>{"AXPress", "Archive"}));
    // An element without parameterized attributes gives an empty list.
    EXPECT_EQ(fixture.element(node.id()).parameterizedAttributeNames(), std::vector<std::string>{});
    const auto names = fixture.element(node.id()).attributeNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "AXRole"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "AXChildren"), names.end());

    // An error, a null reply, a lone text and an array holding a number each make all three name
    // lists empty.
    for (const auto& [error, reply] : std::vector<std::pair<AXError, AXValue>>{
             {AXError::cannotComplete, AXValue()},
             {AXError::success, AXValue()},
             {AXError::success, AXValue::ofText("AXPress")},
             {AXError::success, AXValue::ofArray({AXValue::ofText("AXPress"), AXValue::ofInteger(1)})}}) {
        fixture.ax().setActionNamesReply(node.id(), error, reply);
        fixture.ax().setAttributeNamesReply(node.id(), error, reply);
        EXPECT_TRUE(fixture.element(node.id()).actions().empty());
        EXPECT_TRUE(fixture.element(node.id()).rawActionNames().empty());
        EXPECT_TRUE(fixture.element(node.id()).attributeNames().empty());
    }
}

TEST(AXElementStatic, CleanActionName) {
    // Single-line names pass untouched, spaces included. When the first line of a multi-line name
    // starts with "Name:", the result is that line's trimmed value, even if empty. Otherwise the
    // lines, split at CR LF, LF or U+2028, are trimmed, blank ones dropped, and the rest joined by
    // single spaces, so "Name:" on a later line stays as text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AXPress", "AXPress"},
        {"  spaced  ", "  spaced  "},
        {"Name:Archive\nTarget:0x600\nSelector:archive:", "Archive"},
        {"Name: Move to Trash \r\nTarget:0x1", "Move to Trash"},
        {"first\n\nsecond ", "first second"},
        {"Name:\nsecond", ""},
        {"one\u2028two\r\nthree", "one two three"},
        {" lead\nName:x", "lead Name:x"},
        {"\n\n", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(AXElement::cleanActionName(name), expected) << name;
    }
}

TEST(AXElementStatic, DecodeURLTakesOnlyURLObjects) {
    // A URL object's string passes with its percent escapes intact. A missing reply, text that
    // looks like a URL, and null all give nothing.
    EXPECT_EQ(AXElement::decodeURL(AXValue::ofURL("file:///tmp/a%20b")), "file:///tmp/a%20b");
    EXPECT_FALSE(AXElement::decodeURL(std::nullopt));
    EXPECT_FALSE(AXElement::decodeURL(AXValue::ofText("https://example.org")));
    EXPECT_FALSE(AXElement::decodeURL(AXValue()));
}

TEST_F(AXElementTest, BooleanAttributesTakeOnlyRealBooleans) {
    SimulatedNodeBuilder node = window.add("AXCheckBox");
    // Only AXEnabled and AXSelected hold real booleans. The integer value, the unanswered focus
    // flag and the integer AXExpanded are left out of the map.
    node.value(AXValue::ofInteger(1))
        .attribute("AXEnabled", AXValue::ofBoolean(true))
        .attribute("AXSelected", AXValue::ofBoolean(false))
        .error("AXFocused", AXError::cannotComplete)
        .attribute("AXExpanded", AXValue::ofInteger(0));
    const std::map<std::string, bool> expected = {{"AXEnabled", true}, {"AXSelected", false}};

    fixture.ax().clearCalls();
    EXPECT_EQ(fixture.element(node.id()).booleanAttributes(), expected);
    // One batch and no single reads in the normal case.
    EXPECT_EQ(fixture.ax().callCount(Call::copyMultiple), 1u);
    EXPECT_EQ(fixture.ax().callCount(Call::copyAttribute), 0u);

    // With the last slot dropped, the fallback still yields the same map.
    fixture.ax().setBatchBehaviour(node.id(), Batch::dropLastSlot);
    EXPECT_EQ(fixture.element(node.id()).booleanAttributes(), expected);

    // With no attribute names listed, nothing is batched: one call in all and an empty map.
    fixture.ax().setAttributeNamesReply(node.id(), AXError::success, AXValue::ofArray({}));
    fixture.ax().clearCalls();
    EXPECT_TRUE(fixture.element(node.id()).booleanAttributes().empty());
    EXPECT_EQ(fixture.ax().totalCalls(), 1u);
}

// --- Liveness ---------------------------------------------------------------------------------------

TEST_F(AXElementTest, OnlyTheInvalidElementErrorMeansGone) {
    struct Case {
        const char* name;
        std::function<void(SimulatedNodeBuilder&)> setup;
        bool alive;
        AXElement::Readiness readiness;
    };
    using R = AXElement::Readiness;
    // Only the killed subtree reads as dead and not alive. cannotComplete and a timeout give
    // unanswered. An empty, numeric or null role and a failure error give hollow, all while the
    // element stays alive.
    const std::vector<Case> cases = {
        {"role text", [](SimulatedNodeBuilder&) {}, true, R::ready},
        {"killed", [](SimulatedNodeBuilder& n) { n.accessibility().killSubtree(n.id()); }, false, R::dead},
        {"role error", [](SimulatedNodeBuilder& n) { n.error("AXRole", AXError::cannotComplete); }, true,
         R::unanswered},
        {"empty role", [](SimulatedNodeBuilder& n) { n.attribute("AXRole", AXValue::ofText("")); }, true,
         R::hollow},
        {"role number", [](SimulatedNodeBuilder& n) { n.attribute("AXRole", AXValue::ofInteger(1)); }, true,
         R::hollow},
        {"role null", [](SimulatedNodeBuilder& n) { n.attribute("AXRole", AXValue()); }, true, R::hollow},
        {"timed out", [](SimulatedNodeBuilder& n) { n.accessibility().setLatency(n.id(), 30); }, true,
         R::unanswered},
        {"role refused", [](SimulatedNodeBuilder& n) { n.error("AXRole", AXError::failure); }, true,
         R::hollow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedNodeBuilder node = window.add("AXButton");
        c.setup(node);
        EXPECT_EQ(fixture.element(node.id()).isAlive(), c.alive);
        EXPECT_EQ(fixture.element(node.id()).readiness(), c.readiness);
    }

    // The application element of a pid without an app cannot complete, which is not "gone".
    EXPECT_TRUE(AXElement::application(fixture.ax(), 31337).isAlive());
    EXPECT_EQ(AXElement::application(fixture.ax(), 31337).readiness(), R::unanswered);
    // The fixture's own app answers with its role, so it is ready.
    EXPECT_EQ(fixture.appElement().readiness(), R::ready);
}

TEST_F(AXElementTest, EveryReadOfAGoneElementGivesTheDefaults) {
    SimulatedNodeBuilder node = fixture.textField(window, "text");
    const AXElement subject = fixture.element(node.id());
    // The subtree is killed after the wrapper is made, so every later read goes to a gone element.
    fixture.ax().killSubtree(node.id());

    EXPECT_EQ(subject.snapshotAttributes(), AXElement::SnapshotAttributes{});
    EXPECT_EQ(subject.signatureAttributes(), AXElement::SignatureAttributes{});
    EXPECT_TRUE(subject.booleanAttributes().empty());
    // Each getter returns its own default, so enabled stays true, the other reads are false or
    // empty, and every write and action fails.
    EXPECT_TRUE(subject.isEnabled());
    EXPECT_FALSE(subject.isFocused());
    EXPECT_FALSE(subject.isValueSettable());
    EXPECT_FALSE(subject.setValue("x"));
    EXPECT_FALSE(subject.perform("AXPress"));
    EXPECT_FALSE(subject.frame());
    EXPECT_FALSE(subject.hasWindow());
    // The pid travels with the handle.
    EXPECT_EQ(subject.pid(), fixture.pid());
    // The system-wide element belongs to no process, so it has no pid.
    EXPECT_FALSE(AXElement::systemWide(fixture.ax()).pid());
}

// --- Identity ---------------------------------------------------------------------------------------

TEST_F(AXElementTest, TwoReadsOfOneElementAreEqualAndHashAlike) {
    fixture.button(window, "A");
    fixture.button(window, "B");
    const auto first = fixture.element(window.id()).children();
    const auto second = fixture.element(window.id()).children();
    ASSERT_EQ(first.size(), 2u);
    // Each children() read hands out new raw handles, yet the wrappers compare equal and hash
    // alike. Identity follows the underlying element, not the handle.
    EXPECT_NE(first[0].raw().body(), second[0].raw().body());
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(std::hash<AXElement>()(first[0]), std::hash<AXElement>()(second[0]));
    EXPECT_NE(first[0], first[1]);

    // Two reads of two children, plus the window, collapse to three distinct elements.
    std::unordered_set<AXElement> seen(first.begin(), first.end());
    seen.insert(second.begin(), second.end());
    seen.insert(fixture.element(window.id()));
    EXPECT_EQ(seen.size(), 3u);
    // The application element equals the wrapper built from the app's root node, and two
    // system-wide wrappers equal each other.
    EXPECT_EQ(fixture.appElement(), fixture.element(*fixture.ax().appRoot(fixture.pid())));
    EXPECT_EQ(AXElement::systemWide(fixture.ax()), AXElement::systemWide(fixture.ax()));
}

// --- Writes and actions -----------------------------------------------------------------------------

TEST_F(AXElementTest, SetValueWritesOnlyWhatIsSettable) {
    const SimulatedNodeId label = fixture.staticText(window, "fixed").id();
    fixture.ax().clearCalls();
    // A static text is not settable, so setValue fails before any setAttribute call and the value
    // stays "fixed".
    EXPECT_FALSE(fixture.element(label).setValue("changed"));
    EXPECT_EQ(fixture.ax().callCount(Call::setAttribute), 0u);
    EXPECT_EQ(fixture.element(label).value(), "fixed");

    const SimulatedNodeId erroring = fixture.staticText(window, "x").id();
    fixture.ax().setAttributeError(erroring, "AXValue", AXError::cannotComplete);
    // An unanswered AXValue also makes setValue fail.
    EXPECT_FALSE(fixture.element(erroring).setValue("y"));

    const SimulatedNodeId field = fixture.textField(window, "old").id();
    // An empty string is a valid new value for a text field.
    EXPECT_TRUE(fixture.element(field).setValue(""));
    EXPECT_EQ(fixture.element(field).value(), "");

    SimulatedNodeBuilder slider = window.add("AXSlider");
    // The second argument marks the slider's value as settable. 42.5 then reads back both as a
    // number and as the text "42.5".
    slider.value(AXValue::ofFloat(10), true).range(0, 100);
    EXPECT_TRUE(fixture.element(slider.id()).setValue(42.5));
    EXPECT_EQ(fixture.element(slider.id()).numericValue(), 42.5);
    EXPECT_EQ(fixture.element(slider.id()).value(), "42.5");
}

TEST_F(AXElementTest, TextSelectionWritesReplaceAndMoveTheCaret) {
    const SimulatedNodeId field = fixture.textField(window, "héllo 😀 world").id();
    const AXElement subject = fixture.element(field);
    // "😀" is two UTF-16 units: "héllo " is 6, the emoji ends at 8.
    EXPECT_TRUE(subject.setSelectedRange({6, 2}));
    EXPECT_EQ(subject.stringAttribute("AXSelectedText"), "😀");
    // Replacing the emoji with "there" leaves the caret after the insert: 6 plus 5 units gives
    // location 11, with length 0.
    EXPECT_TRUE(subject.setSelectedText("there"));
    EXPECT_EQ(subject.value(), "héllo there world");
    EXPECT_EQ(subject.selectedTextRange(), (Platform::AXRange{11, 0}));
    // A negative location and a range past the 17 units of the new text are refused, and a window
    // has no text selection to write.
    EXPECT_FALSE(subject.setSelectedRange({-1, 0}));
    EXPECT_FALSE(subject.setSelectedRange({3, 100}));
    EXPECT_FALSE(fixture.element(window.id()).setSelectedText("x"));
}

TEST_F(AXElementTest, WindowWritesAndActions) {
    const SimulatedNodeId button = fixture.button(window, "OK", {{120, 140}, {80, 24}}).id();
    const AXElement win = fixture.element(window.id());

    // Moving the window keeps its 640 by 480 size and moves the button by the same offset.
    EXPECT_TRUE(win.setPosition({200, 300}));
    EXPECT_EQ(win.frame(), (Platform::Rect{{200, 300}, {640, 480}}));
    // The window's contents moved with it.
    EXPECT_EQ(fixture.element(button).frame(), (Platform::Rect{{220, 340}, {80, 24}}));
    // The activation point matches the moved button's centre: 220 + 80/2 = 260 and 340 + 24/2 =
    // 352.
    EXPECT_EQ(fixture.element(button).activationPoint(), (Platform::Point{260, 352}));
    EXPECT_TRUE(win.setSize({500, 400}));
    EXPECT_EQ(win.frame(), (Platform::Rect{{200, 300}, {500, 400}}));
    // Minimising is read back through the raw AXMinimized attribute. A window refuses disclosure,
    // and a button refuses a move.
    EXPECT_TRUE(win.setMinimized(true));
    EXPECT_TRUE(*win.copyAttribute("AXMinimized")->asBoolean());
    EXPECT_TRUE(win.setMinimized(false));
    EXPECT_FALSE(win.setDisclosing(true));
    EXPECT_FALSE(fixture.element(button).setPosition({0, 0}));

    // The new window starts behind Main. raise brings it to the front without changing the count,
    // while a button can neither be raised nor show a menu.
    const SimulatedNodeId back = fixture.window("Back").id();
    EXPECT_EQ(fixture.appElement().windows().front(), win);
    EXPECT_TRUE(fixture.element(back).raise());
    EXPECT_EQ(fixture.appElement().windows().front(), fixture.element(back));
    EXPECT_EQ(fixture.appElement().windows().size(), 2u);
    EXPECT_FALSE(fixture.element(button).raise());
    EXPECT_FALSE(fixture.element(button).perform("AXShowMenu"));
}

TEST_F(AXElementTest, DisclosureWrites) {
    SimulatedNodeBuilder row = window.add("AXRow");
    // The third argument makes AXDisclosing settable, which isDisclosingSettable then reports.
    row.attribute("AXDisclosing", AXValue::ofBoolean(false), true);
    const AXElement subject = fixture.element(row.id());
    EXPECT_TRUE(subject.isDisclosingSettable());
    EXPECT_TRUE(subject.setDisclosing(true));
    EXPECT_EQ(subject.isDisclosing(), true);
    // A flag takes only a flag.
    EXPECT_FALSE(subject.setValue(std::string("1")));
}

TEST_F(AXElementTest, TheWrapperNeverSetsATimeoutItself) {
    SimulatedNodeBuilder node = fixture.button(window, "Slow");
    // A latency of 2 seconds with no timeout on the handle, so the read below waits it out.
    fixture.ax().setLatency(node.id(), 2.0);
    const AXElement subject = fixture.element(node.id());
    const AXElement copy = subject;

    fixture.ax().clearCalls();
    const double start = fixture.clock().monotonicNow();
    EXPECT_EQ(subject.snapshotAttributes().role, "AXButton");
    // The wrapper issues no setTimeout of its own, and the clock advances by exactly the latency.
    EXPECT_EQ(fixture.ax().callCount(Call::setTimeout), 0u);
    EXPECT_DOUBLE_EQ(fixture.clock().monotonicNow() - start, 2.0);

    // The timeout belongs to the handle, shared by copies; the slow element then cannot complete.
    copy.setMessagingTimeout(1.0f);
    EXPECT_FLOAT_EQ(fixture.ax().messagingTimeoutOf(subject.raw()), 1.0f);
    const double before = fixture.clock().monotonicNow();
    // A 1-second timeout against 2 seconds of latency makes readiness give up after exactly one
    // second.
    EXPECT_EQ(subject.readiness(), AXElement::Readiness::unanswered);
    EXPECT_DOUBLE_EQ(fixture.clock().monotonicNow() - before, 1.0);
    // Setting 0 lets the read wait out the latency again, so the element reads as ready.
    subject.setMessagingTimeout(0);
    EXPECT_EQ(subject.readiness(), AXElement::Readiness::ready);
}

} // namespace
