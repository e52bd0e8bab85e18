/*
 * Tests BuildInfo, which pairs the marketing version and build number with a build stamp id and an
 * optional build time of the binary in ISO 8601 UTC with milliseconds. current() takes that time
 * from the process environment's executable path and modification time, and leaves it out if
 * either is missing. iso8601 formats seconds since the epoch, hasSameVersion compares only the
 * version and build number while == compares every field, and jsonString and decoded round-trip a
 * record.
 */
#include "KestrioMCPCore/Version/BuildInfo.h"
#include "KestrioMCPCore/Version/BuildStamp.h"
#include "Support/FakeProcessEnvironment.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrio {
namespace {

using TestSupport::FakeProcessEnvironment;

TEST(BuildInfo, CurrentCarriesTheVersionsAndTheExecutableTime) {
    FakeProcessEnvironment environment;
    environment.path = "/opt/kestrio/bin/server";
    environment.modified = 1'700'000'000.1239;
    const BuildInfo info = BuildInfo::current(environment);
    EXPECT_EQ(info.displayString(), "0.2.44 (46)");
    EXPECT_EQ(info.buildId, BuildStamp::buildId);
    // The fraction is truncated, not rounded: .1239 gives .123.
    EXPECT_EQ(info.binaryBuiltISO8601, "2023-11-14T22:13:20.123Z");

    environment.modified.reset();
    EXPECT_EQ(BuildInfo::current(environment).binaryBuiltISO8601, std::nullopt);
    environment.path.reset();
    environment.modified = 1.0;
    // Without a path there is no time, even though a modification time is set.
    EXPECT_EQ(BuildInfo::current(environment).binaryBuiltISO8601, std::nullopt);
}

TEST(BuildInfo, TimesFormatAsUTCWithMillisecondsOrNotAtAll) {
    EXPECT_EQ(BuildInfo::iso8601(0), "1970-01-01T00:00:00.000Z");
    // The same truncation at the edge: .9999 gives .999 rather than rolling over to the next
    // second, and the leap day formats correctly.
    EXPECT_EQ(BuildInfo::iso8601(951'782'400.9999), "2000-02-29T00:00:00.999Z");
    // Negative times move to the earlier second: -0.5 is half a second before the epoch.
    EXPECT_EQ(BuildInfo::iso8601(-0.5), "1969-12-31T23:59:59.500Z");
    // NaN and values far outside any representable date give no text.
    for (const double broken : {std::nan(""), 1e300, -1e300}) {
        EXPECT_EQ(BuildInfo::iso8601(broken), std::nullopt);
    }
}

TEST(BuildInfo, VersionComparisonIgnoresStampAndTime) {
    // Aggregate order: marketing version, build number, build stamp id, build time.
    const BuildInfo a{"1.0", "7", "stamp-a", "2024-01-01T00:00:00.000Z"};
    const BuildInfo otherStamp{"1.0", "7", "stamp-b", "2024-01-01T00:00:00.000Z"};
    const BuildInfo otherTime{"1.0", "7", "stamp-a", std::nullopt};
    EXPECT_TRUE(a.hasSameVersion(otherStamp));
    EXPECT_TRUE(a.hasSameVersion(otherTime));
    EXPECT_NE(a, otherStamp);
    EXPECT_NE(a, otherTime);
    EXPECT_FALSE(a.hasSameVersion(BuildInfo{"1.0", "8", "stamp-a", std::nullopt}));
    EXPECT_FALSE(a.hasSameVersion(BuildInfo{"1.1", "7", "stamp-a", std::nullopt}));
}

TEST(BuildInfo, JSONRoundTripsAndOmitsAnAbsentTime) {
    const BuildInfo withTime{"0.2.44", "46", "abc/def", "2024-05-06T07:08:09.010Z"};
    EXPECT_EQ(BuildInfo::decoded(withTime.jsonString()), withTime);

    const BuildInfo withoutTime{"0.2.44", "46", "abc", std::nullopt};
    const auto parsed = Json::parseContainer(withoutTime.jsonString());
    ASSERT_TRUE(parsed);
    // An absent time is left out of the JSON, leaving three keys, and the encoding has no spaces.
    EXPECT_EQ(parsed->size(), 3u);
    EXPECT_EQ(withoutTime.jsonString().find(' '), std::string::npos);
    EXPECT_EQ(BuildInfo::decoded(withoutTime.jsonString()), withoutTime);
}

TEST(BuildInfo, DecodingAnswersNothingForAnythingButTheThreeStrings) {
    // Extra keys are ignored and a null time is read as absent.
    const auto lenient = BuildInfo::decoded(
        R"({"marketingVersion":"1","buildNumber":"2","buildId":"3","binaryBuiltISO8601":null,"extra":[1]})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(*lenient, (BuildInfo{"1", "2", "3", std::nullopt}));

    // The fixed fallback text decodes to a record that matches no real build.
    const auto fallback = BuildInfo::decoded(
        R"({"marketingVersion":"?","buildNumber":"?","buildId":"?","binaryBuiltISO8601":null})");
    ASSERT_TRUE(fallback);
    // The "?" fallback never has the same version as the real build.
    EXPECT_FALSE(fallback->hasSameVersion(BuildInfo::fixedAtBuild()));

    // Missing any of the three strings, a non-object, a number where a string belongs, a non-null
    // non-string time, invalid JSON and empty text all decode to nothing.
    for (const char* text : {
             R"({"marketingVersion":"1","buildNumber":"2"})",
             R"(["1","2","3"])",
             R"({"marketingVersion":"1","buildNumber":2,"buildId":"3"})",
             R"({"marketingVersion":"1","buildNumber":"2","buildId":"3","binaryBuiltISO8601":5})",
             "not json",
             "",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(BuildInfo::decoded(text), std::nullopt);
    }
}

TEST(BuildInfo, RebuildingTheExecutableChangesOnlyItsTime) {
    FakeProcessEnvironment environment;
    environment.path = "/opt/kestrio/bin/server";
    environment.modified = 1'600'000'000.25;

    const BuildInfo before = BuildInfo::current(environment);
    // 1'600'000'000.25 is 2020-09-13T12:26:40.250Z.
    EXPECT_EQ(before.binaryBuiltISO8601, "2020-09-13T12:26:40.250Z");
    environment.modified = 1'600'000'100;
    const BuildInfo after = BuildInfo::current(environment);
    EXPECT_TRUE(after.hasSameVersion(before));
    EXPECT_NE(after.binaryBuiltISO8601, before.binaryBuiltISO8601);
    environment.modified.reset(); // the executable was removed
    EXPECT_EQ(BuildInfo::current(environment).binaryBuiltISO8601, std::nullopt);
}

} // namespace
} // namespace kestrio
