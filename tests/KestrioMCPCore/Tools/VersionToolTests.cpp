/*
 * Checks that VersionTool answers a single plain line: the fixed product name and version, the
 * build stamp, and, when the fake environment reports the executable's modification time, that
 * time in UTC with milliseconds. Arguments are ignored, and the input schema declares no
 * properties.
 */
#include "KestrioMCPCore/Tools/VersionTool.h"
#include "KestrioMCPCore/Version/BuildStamp.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(VersionTool, AnswersOnePlainLine) {
    TestSupport::TestPlatform platform;
    const auto& environment = platform.processEnvironment;
    environment->path = "/opt/kestrio/bin/server";
    // 1'700'000'000.5 seconds formats as 2023-11-14T22:13:20.500Z.
    environment->modified = 1'700'000'000.5;
    const VersionTool tool(ToolContext::forPlatform(platform.services()));
    const std::string prefix = "Zelvo's Kestrio MCP Server (zelvos-kestrio-mcp) version 0.2.44 (46), build ";
    EXPECT_EQ(tool.call(Json::Value::object()),
              prefix + std::string(BuildStamp::buildId) + ", binary built 2023-11-14T22:13:20.500Z");

    environment->modified.reset();
    // With no time known, the ", binary built" part is left out entirely.
    EXPECT_EQ(tool.call(Json::Value{{"ignored", true}}), prefix + std::string(BuildStamp::buildId));
    EXPECT_EQ(tool.descriptor()["inputSchema"],
              (Json::Value{{"type", "object"}, {"properties", Json::Value::object()}}));
}

} // namespace
} // namespace kestrio
