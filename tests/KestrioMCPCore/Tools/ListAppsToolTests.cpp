/*
 * Tests ListAppsTool, which lists running apps from the platform services as JSON objects with
 * pid, name, bundleId and frontmost. Only apps with the regular activation policy are listed, so
 * accessory apps are left out. The RunningAppsTest fixture supplies addApp, which returns each
 * app's pid, and a desktop whose activate call sets the frontmost app.
 */
#include "KestrioMCPCore/Tools/ListAppsTool.h"
#include "Support/RunningAppsFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::ActivationPolicy;
using TestSupport::RunningAppsTest;

TEST_F(RunningAppsTest, ListingShowsRegularAppsSortedByNameStably) {
    const auto zebra = addApp("local.zebra", "Zebra");
    const auto apple = addApp("local.apple", "apple");
    const auto first = addApp("local.twin.one", "Twin");
    // An accessory app stays out even though its name would sort first.
    addApp("local.helper", "Aaa Helper", std::nullopt, ActivationPolicy::accessory);
    const auto second = addApp("local.twin.two", "Twin");
    // An app with neither a name nor a bundle id is listed as (unknown), with an empty bundleId.
    const auto nameless = addApp("", std::nullopt);
    desktop->activate(apple);

    const ListAppsTool tool(ToolContext::forPlatform(services));
    const auto listed = Json::parseContainer(tool.call(Json::Value::object()));
    ASSERT_TRUE(listed);
    // Uppercase sorts before lowercase, so Zebra precedes apple and (unknown) comes first. The two
    // Twin apps keep the order in which they were added.
    const Json::Value expected = {
        {{"pid", nameless}, {"name", "(unknown)"}, {"bundleId", ""}, {"frontmost", false}},
        {{"pid", first}, {"name", "Twin"}, {"bundleId", "local.twin.one"}, {"frontmost", false}},
        {{"pid", second}, {"name", "Twin"}, {"bundleId", "local.twin.two"}, {"frontmost", false}},
        {{"pid", zebra}, {"name", "Zebra"}, {"bundleId", "local.zebra"}, {"frontmost", false}},
        {{"pid", apple}, {"name", "apple"}, {"bundleId", "local.apple"}, {"frontmost", true}},
    };
    EXPECT_EQ(*listed, expected);
}

TEST_F(RunningAppsTest, ListingComparesCanonicallyEquivalentNamesAsEqual) {
    // The first two names are the same text in decomposed and precomposed form, so they compare
    // equal and keep insertion order. The third, one character longer, sorts after both.
    const auto decomposed = addApp("local.one", "Caf"
                                                "e\xCC\x81");
    const auto precomposed = addApp("local.two", "Caf\xC3\xA9");
    const auto later = addApp("local.three", "Caf\xC3\xA9s");
    const auto listed =
        *Json::parseContainer(ListAppsTool(ToolContext::forPlatform(services)).call(Json::Value::object()));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["pid"], decomposed);
    EXPECT_EQ(listed[1]["pid"], precomposed);
    EXPECT_EQ(listed[2]["pid"], later);
}

TEST_F(RunningAppsTest, ListingWithoutRegularAppsIsAnEmptyArray) {
    addApp("local.helper", "Helper", std::nullopt, ActivationPolicy::accessory);
    EXPECT_EQ(
        Json::parseContainer(ListAppsTool(ToolContext::forPlatform(services)).call(Json::Value::object())),
        Json::Value::array());
    // Default-constructed services also give an empty array rather than an error.
    EXPECT_EQ(Json::parseContainer(ListAppsTool(ToolContext::forPlatform({})).call(Json::Value::object())),
              Json::Value::array());
}

} // namespace
} // namespace kestrio
