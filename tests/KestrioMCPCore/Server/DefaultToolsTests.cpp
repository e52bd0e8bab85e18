/*
 * Checks MCPServer::defaultTools on this machine's POSIX services. It yields six tools in a fixed
 * order, and each call builds new tool objects whose descriptors equal those of the previous call.
 * Every CheckUserActivityTool it builds shares the one activity monitor held by the context. It
 * also checks that no input property schema has a default key, and that a server's tools/list
 * reply is exactly the tools' descriptors, in order.
 */
#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "Platform/Posix/PosixServices.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

ToolContext onThisMachine() {
    return ToolContext::forPlatform(Platform::posixServices());
}

TEST(DefaultTools, SixToolsInTheirOrderBuiltAfreshAroundOneMonitor) {
    const ToolContext context = onThisMachine();
    const ToolList first = MCPServer::defaultTools(context);
    const ToolList second = MCPServer::defaultTools(context);
    const std::vector<std::string> names = {"list_running_apps",   "list_simulators", "sim", "open",
                                            "check_user_activity", "version"};
    ASSERT_EQ(first.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(first[i]->name(), names[i]);
        EXPECT_EQ(first[i]->descriptor(), second[i]->descriptor());
        EXPECT_EQ(first[i]->descriptor()["name"], names[i]);
        // The pointers differ, so each call constructs its own tools instead of handing back the
        // same objects.
        EXPECT_NE(first[i], second[i]);
    }
    // Index 4 is check_user_activity in the names list above.
    const auto* a = dynamic_cast<const CheckUserActivityTool*>(first[4].get());
    const auto* b = dynamic_cast<const CheckUserActivityTool*>(second[4].get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&a->monitor(), &b->monitor());
    // The monitor both tools use is the one held by the context, so rebuilding the tool list does
    // not create a second monitor.
    EXPECT_EQ(&a->monitor(), context.activityMonitor.get());
}

TEST(DefaultTools, SchemasStateDefaultsOnlyInTheirDescriptions) {
    for (const ToolPtr& tool : MCPServer::defaultTools(onThisMachine())) {
        const Json::Value descriptor = tool->descriptor();
        for (const auto& [name, schema] : descriptor["inputSchema"]["properties"].items()) {
            // A default value may appear only in description text; a "default" key in any property
            // schema fails the test, reported as tool.property.
            EXPECT_FALSE(schema.contains("default")) << tool->name() << "." << name;
        }
    }
}

TEST(DefaultTools, AServerListsExactlyTheirDescriptors) {
    MCPServer server(MCPServer::defaultTools(onThisMachine()));
    const auto reply = server.handleLine(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    ASSERT_TRUE(reply);
    const auto parsed = Json::parseContainer(*reply);
    ASSERT_TRUE(parsed);
    Json::Value expected = Json::Value::array();
    // The expected list comes from a second defaultTools call, which works only because
    // descriptors are equal from one call to the next.
    for (const ToolPtr& tool : MCPServer::defaultTools(onThisMachine())) {
        expected.push_back(tool->descriptor());
    }
    EXPECT_EQ((*parsed)["result"]["tools"], expected);
}

} // namespace
} // namespace kestrio
