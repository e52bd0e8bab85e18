/*
 * Answers version with one plain-text line built from the build info read at each call: marketing
 * version, build number and build id, followed by the binary's build time when that is known.
 */
#include "KestrioMCPCore/Tools/VersionTool.h"

#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/Version/BuildInfo.h"

namespace kestrio {

namespace {

constexpr const char* versionDescription =
    "Get the current version of the Kestrio MCP Server. Includes the running binary's build timestamp so a "
    "stale host left over from before an update can be identified. No permission required.";
constexpr const char* versionPrefix = "Zelvo's Kestrio MCP Server (zelvos-kestrio-mcp) version ";

} // namespace

Json::Value VersionTool::descriptor() const {
    // Built once on the first call; later calls return a copy.
    static const Json::Value descriptor = ToolDescriptor::of(toolName, versionDescription);
    return descriptor;
}

std::string VersionTool::call(const Json::Value&) const {
    // With a process environment the info is read for the running executable; without one, the
    // values fixed at build time are used.
    const BuildInfo info = environment_ ? BuildInfo::current(*environment_) : BuildInfo::fixedAtBuild();
    std::string text =
        versionPrefix + info.marketingVersion + " (" + info.buildNumber + "), build " + info.buildId;
    // The time suffix is added only when present; otherwise the line ends at the build id.
    if (info.binaryBuiltISO8601) {
        text += ", binary built " + *info.binaryBuiltISO8601;
    }
    return text;
}

} // namespace kestrio
