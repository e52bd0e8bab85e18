#include "HostKit/FullServer.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Support/DesktopHost.h"
#include "Support/TreeReadingCalls.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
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

// A long session of tree-reading calls leaves nothing behind per call: the desktop records no
// accessibility call nobody asked for, and the heap does not grow once the session is warm. (Under
// the address sanitizer the heap is not measured; the first check still holds there.)
TEST(DemoAppTools, ALongSessionOfTreeReadingCallsLeavesNothingBehind) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    ASSERT_EQ(callResult(server, "open", {{"target", "Settings"}})["ok"], true);
    std::map<std::string, std::int64_t> pids;
    for (const Json::Value& app : callResult(server, "list_running_apps")) {
        pids[app["name"].get<std::string>()] = app["pid"].get<std::int64_t>();
    }
    const std::int64_t settings = pids["Settings"];
    const std::int64_t calculator = pids["Calculator"];
    ASSERT_NE(settings, 0);
    ASSERT_NE(calculator, 0);
    const auto calls = TestSupport::treeReadingCalls(calculator, settings);
    const auto run = [&](int count) {
        for (int index = 0; index < count; ++index) {
            const auto& [tool, arguments] = calls[static_cast<std::size_t>(index) % calls.size()];
            callResult(server, tool, arguments);
        }
    };
    run(60);
    const std::size_t warm = mallinfo2().uordblks;
    run(240);
    const std::size_t end = mallinfo2().uordblks;
    EXPECT_TRUE(fixture.desktop->accessibility().calls().empty());
    // Before, the call log alone grew by hundreds of kilobytes a call.
    EXPECT_LT(end, warm + 256 * 1024) << "grew " << (end - warm) / 240 << " bytes a call";
}

} // namespace
} // namespace kestrio
