/*
 * Checks ActivityConfig as a record, as clamped limits and as JSON. The default-constructed record
 * is `disabled`; clamped() bounds minIdle to 0..3600 and the defer budget to 0..600 while keeping
 * the other two fields; jsonString() writes the four fields compactly and unclamped. decoded()
 * parses text and clamps, falling back to `disabled` for anything that is not a whole, well-typed
 * record, while decode() takes a Json::Value, returns nullopt on failure and leaves values
 * unclamped. OnDeferTimeout converts to and from its raw text only on an exact match.
 */
#include "KestrioMCPCore/Activity/ActivityConfig.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(ActivityConfigDefaults, DisabledIsTheDefaultRecord) {
    // The disabled record is 0 s minimum idle, a 60 s budget, reportBusy on timeout and no
    // deferral of focus tools, and its zero minimum idle leaves deferral off.
    EXPECT_EQ(ActivityConfig::disabled, (ActivityConfig{0, 60, OnDeferTimeout::reportBusy, false}));
    EXPECT_EQ(ActivityConfig{}, ActivityConfig::disabled);
    EXPECT_FALSE(ActivityConfig::disabled.deferralEnabled());
    // These ceilings are the upper ends of the ranges that clamped() enforces.
    EXPECT_EQ(ActivityConfig::minIdleCeiling, 3600);
    EXPECT_EQ(ActivityConfig::deferBudgetCeiling, 600);
}

TEST(ActivityConfigLimits, ClampKeepsEachFieldWithinItsRange) {
    struct Case {
        std::int64_t minIdle, budget, clampedMinIdle, clampedBudget;
    };
    // Values above the ceilings drop to them, negatives rise to 0, and the int64 extremes land on
    // 0 and 600 without overflow.
    const Case cases[] = {
        {3600, 600, 3600, 600}, {3601, 601, 3600, 600}, {-1, -3, 0, 0},
        {0, 0, 0, 0},           {5, 30, 5, 30},         {INT64_MIN, INT64_MAX, 0, 600},
    };
    for (const Case& c : cases) {
        const ActivityConfig config{c.minIdle, c.budget, OnDeferTimeout::executeAnyway, true};
        EXPECT_EQ(config.clamped(),
                  (ActivityConfig{c.clampedMinIdle, c.clampedBudget, OnDeferTimeout::executeAnyway, true}))
            << c.minIdle << " " << c.budget;
    }
    // Deferral follows minIdle alone: a negative value leaves it off and 1 turns it on, whatever
    // deferFocusTools says.
    EXPECT_FALSE((ActivityConfig{-5, 60, OnDeferTimeout::reportBusy, false}).deferralEnabled());
    EXPECT_TRUE((ActivityConfig{1, 60, OnDeferTimeout::reportBusy, false}).deferralEnabled());
}

TEST(ActivityConfigJSON, WritesFourTypedMembersWithoutClamping) {
    EXPECT_EQ(Json::Value::parse(ActivityConfig::disabled.jsonString()),
              (Json::Value{{"minIdleSeconds", 0},
                           {"deferBudgetSeconds", 60},
                           {"onDeferTimeout", "reportBusy"},
                           {"deferFocusTools", false}}));
    // Out-of-range values such as 5000 and -3 are written exactly, since encoding does not clamp.
    const ActivityConfig wide{5000, -3, OnDeferTimeout::executeAnyway, true};
    const std::string text = wide.jsonString();
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << "compact";
    EXPECT_EQ(Json::Value::parse(text), (Json::Value{{"minIdleSeconds", 5000},
                                                     {"deferBudgetSeconds", -3},
                                                     {"onDeferTimeout", "executeAnyway"},
                                                     {"deferFocusTools", true}}));
    // Records already in range survive a jsonString round trip unchanged; out-of-range ones come
    // back clamped, as the next test shows.
    EXPECT_EQ(ActivityConfig::decoded(ActivityConfig::disabled.jsonString()), ActivityConfig::disabled);
    const ActivityConfig inRange{30, 120, OnDeferTimeout::executeAnyway, true};
    EXPECT_EQ(ActivityConfig::decoded(inRange.jsonString()), inRange);
}

TEST(ActivityConfigJSON, DecodesWholeRecordsOrFallsBackToDisabled) {
    struct Case {
        std::string json;
        ActivityConfig expected;
    };
    // The 5000 / -3 record clamps to 3600 / 0, which is what decoded() yields for it, with or
    // without extra members.
    const ActivityConfig full{3600, 0, OnDeferTimeout::executeAnyway, true};
    // Whole-valued numbers such as 5.0 and 1e2 count as integers, while 2.5, a number given as
    // text, null or true, 9223372036854775808 (one past the int64 maximum) and 1e300 reject the
    // whole record, as do a missing member, a non-object, onDeferTimeout in the wrong case,
    // deferFocusTools as 1 or "true", and a raw 0xFF byte inside a string.
    const Case cases[] = {
        {R"({"minIdleSeconds":5000,"deferBudgetSeconds":-3,"onDeferTimeout":"executeAnyway","deferFocusTools":true})",
         full},
        {R"({"minIdleSeconds":5000,"deferBudgetSeconds":-3,"onDeferTimeout":"executeAnyway","deferFocusTools":true,"extra":[1]})",
         full},
        {R"({"minIdleSeconds":5.0,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         {5, 90, OnDeferTimeout::reportBusy, false}},
        {R"({"minIdleSeconds":1e2,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         {100, 90, OnDeferTimeout::reportBusy, false}},
        {R"({"minIdleSeconds":9223372036854775807,"deferBudgetSeconds":-9223372036854775808,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         {3600, 0, OnDeferTimeout::reportBusy, false}},
        {"{}", ActivityConfig::disabled},
        {"", ActivityConfig::disabled},
        {"not json", ActivityConfig::disabled},
        {"[]", ActivityConfig::disabled},
        {R"("text")", ActivityConfig::disabled},
        {R"({"minIdleSeconds":5,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy"})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":2.5,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":"5","deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":null,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":true,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":9223372036854775808,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":1e300,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":5,"deferBudgetSeconds":90,"onDeferTimeout":"ReportBusy","deferFocusTools":false})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":5,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":1})",
         ActivityConfig::disabled},
        {R"({"minIdleSeconds":5,"deferBudgetSeconds":90,"onDeferTimeout":"reportBusy","deferFocusTools":"true"})",
         ActivityConfig::disabled},
        {"{\"minIdleSeconds\":5,\"deferBudgetSeconds\":90,\"onDeferTimeout\":\"report\xFF\","
         "\"deferFocusTools\":false}",
         ActivityConfig::disabled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityConfig::decoded(c.json), c.expected) << c.json;
    }
}

// decode() keeps 5000 and 700 above their ceilings, and returns nullopt for an empty object or a
// JSON string rather than falling back to disabled.
TEST(ActivityConfigJSON, DecodeReportsFailureAndDoesNotClamp) {
    EXPECT_EQ(ActivityConfig::decode(Json::Value{{"minIdleSeconds", 5000},
                                                 {"deferBudgetSeconds", 700},
                                                 {"onDeferTimeout", "reportBusy"},
                                                 {"deferFocusTools", false}}),
              (ActivityConfig{5000, 700, OnDeferTimeout::reportBusy, false}));
    EXPECT_EQ(ActivityConfig::decode(Json::Value::object()), std::nullopt);
    EXPECT_EQ(ActivityConfig::decode(Json::Value("text")), std::nullopt);
    const ActivityConfig config{7, 8, OnDeferTimeout::executeAnyway, true};
    // encoded() produces the Json::Value that decode() accepts, so the two round-trip a record.
    EXPECT_EQ(ActivityConfig::decode(config.encoded()), config);
}

TEST(OnDeferTimeoutRaw, ConvertsOnlyTheExactRawTexts) {
    for (const OnDeferTimeout value : {OnDeferTimeout::executeAnyway, OnDeferTimeout::reportBusy}) {
        EXPECT_EQ(onDeferTimeoutFromRaw(rawValue(value)), value);
    }
    EXPECT_EQ(rawValue(OnDeferTimeout::executeAnyway), "executeAnyway");
    EXPECT_EQ(rawValue(OnDeferTimeout::reportBusy), "reportBusy");
    // A lower-case variant, the snake_case form and a leading space are all rejected; nothing is
    // trimmed or case-folded.
    for (const char* raw : {"", "reportbusy", "execute_anyway", " reportBusy"}) {
        EXPECT_EQ(onDeferTimeoutFromRaw(raw), std::nullopt) << raw;
    }
}
