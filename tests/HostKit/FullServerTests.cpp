#include "HostKit/FullServer.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "Support/DesktopHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrio {
namespace {

using TestSupport::callResult;
using TestSupport::DesktopHost;

const CheckUserActivityTool& activityTool(const MCPServer& server) {
    for (const ToolPtr& tool : server.tools()) {
        if (const auto* found = dynamic_cast<const CheckUserActivityTool*>(tool.get())) {
            return *found;
        }
    }
    throw std::logic_error("no check_user_activity tool");
}

TEST(FullServer, TheFrameworkToolsThenTheInputToolsThenTheBatchOverThem) {
    DesktopHost fixture;
    const MCPServer server = makeFullServer(fixture.host);
    std::vector<std::string> names;
    for (const ToolPtr& tool : server.tools()) {
        names.push_back(tool->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"list_running_apps", "list_simulators", "sim", "open",
                                               "check_user_activity", "version", "click_point", "scroll",
                                               "key", "hover", "drag", "batch"}));
    const auto* batch = dynamic_cast<const BatchTool*>(server.tools().back().get());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->overallBudget(), 45.0);

    // Steps reach the tools before the batch, unwrapped and without the activity header.
    MCPServer serving = makeFullServer(fixture.host);
    const Json::Value result = callResult(serving, "batch", {{"steps", {{{"tool", "list_simulators"}}}}});
    EXPECT_EQ(result["results"][0]["result"][0]["udid"], Platform::DemoDesktop::phoneUdid);
    EXPECT_FALSE(result["results"][0]["result"][0].contains("userActivity"));
    EXPECT_TRUE(result.contains("userActivity"));
}

TEST(FullServer, TheActivityHeaderReadsTheHostsOneMonitor) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    // The user moved the mouse 2 s ago; the system itself typed a key just now.
    fixture.desktop->addUserEvent(Platform::EventType::mouseMoved);
    fixture.clock->advance(2.0);
    fixture.desktop->recordInput(Platform::EventType::keyDown, true);
    fixture.host.tools().activityMonitor->noteSyntheticInput(ActivityMonitor::SyntheticKind::keyboard);

    const Json::Value header = callResult(server, "sim", {{"action", "none"}})["userActivity"];
    EXPECT_EQ(header["mouseIdleMs"], 2000);
    EXPECT_EQ(header["mayReflectOwnInput"], true);
    EXPECT_EQ(&activityTool(server).monitor(), fixture.host.tools().activityMonitor.get());
}

TEST(FullServer, ServersAssembledOnRacingThreadsShareTheOneMonitor) {
    DesktopHost fixture;
    std::vector<const ActivityMonitor*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = &activityTool(makeFullServer(fixture.host)).monitor(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const ActivityMonitor* monitor : seen) {
        EXPECT_EQ(monitor, fixture.host.tools().activityMonitor.get());
    }
}

TEST(FullServer, TwoHostsInOneProcessServeTheirOwnDesktops) {
    DesktopHost first;
    DesktopHost second;
    second.desktop->endProcess(*second.desktop->frontmostPid());
    MCPServer firstServer = makeFullServer(first.host);
    MCPServer secondServer = makeFullServer(second.host);
    EXPECT_EQ(callResult(firstServer, "list_running_apps").size(), 2u);
    EXPECT_EQ(callResult(secondServer, "list_running_apps").size(), 1u);
}

} // namespace
} // namespace kestrio
