#include "HostKit/FullServer.h"
#include "Support/DesktopHost.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestrio {
namespace {

using TestSupport::callResult;
using TestSupport::DesktopHost;

bool contains(const Json::Value& text, std::string_view part) {
    return text.get<std::string>().find(part) != std::string::npos;
}

TEST(DemoAppTools, AppSummarisesCalculator) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    const Json::Value answer = callResult(server, "app", {{"identity", "Calculator"}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["name"], "Calculator");
    EXPECT_EQ(answer["matchedBy"], "name");
    EXPECT_TRUE(contains(answer["summary"], "Calculator")) << answer["summary"];
    ASSERT_TRUE(answer["guidance"].is_array());
    EXPECT_FALSE(answer["guidance"].empty());
    EXPECT_FALSE(answer.contains("notes"));
    // The references in the summary work in the element tools of the same connection.
    const std::string summary = answer["summary"];
    const std::size_t at = summary.find("[e");
    ASSERT_NE(at, std::string::npos);
    const std::string ref = summary.substr(at + 1, summary.find(']', at) - at - 1);
    EXPECT_EQ(callResult(server, "element_detail", {{"ref", ref}}).value("error", ""), "");
}

TEST(DemoAppTools, ControlAppReadsTextEditorAndLaunchesSettings) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    const Json::Value editor = callResult(server, "control_app", {{"identity", "Text Editor"}});
    EXPECT_EQ(editor["success"], true);
    EXPECT_EQ(editor["matchedBy"], "name");
    EXPECT_TRUE(contains(editor["hierarchy"], "\ne1 application \"Text Editor\"")) << editor["hierarchy"];

    const Json::Value settings = callResult(server, "control_app", {{"identity", "Settings"}});
    EXPECT_EQ(settings["success"], true) << settings;
    EXPECT_EQ(settings["launched"], true);
    EXPECT_EQ(settings["_timing"]["form"], "-a");
    EXPECT_TRUE(contains(settings["hierarchy"], "Settings"));
    // Now running, it resolves without a second launch.
    EXPECT_EQ(callResult(server, "control_app", {{"identity", "Settings"}})["matchedBy"], "name");
}

TEST(DemoAppTools, LaunchAppStartsSettingsThenReusesIt) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    const Json::Value launched = callResult(server, "launch_app", {{"app", "local.kestrio.demo.settings"}});
    EXPECT_EQ(launched["success"], true) << launched;
    EXPECT_EQ(launched["launched"], true);
    EXPECT_EQ(launched["ready"], true);
    EXPECT_EQ(launched["name"], "Settings");
    EXPECT_TRUE(contains(launched["hierarchy"], "application \"Settings\"")) << launched["hierarchy"];
    const Json::Value reused = callResult(server, "launch_app", {{"app", "/Applications/Settings.app"}});
    EXPECT_EQ(reused["launched"], false) << reused;
    EXPECT_EQ(reused["pid"], launched["pid"]);
}

} // namespace
} // namespace kestrio
