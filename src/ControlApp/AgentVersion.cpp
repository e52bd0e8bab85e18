/*
 * Turns a host build-info reply into one of AgentVersion's outcomes, and turns a registration
 * status into the text the window shows.
 */
#include "ControlApp/AgentVersion.h"

namespace kestrio {

namespace {

constexpr const char* notRegisteredText = "Not registered";
constexpr const char* enabledText = "Enabled ✓";
constexpr const char* requiresApprovalText =
    "Requires approval — click “Login Items…”, then enable KestrioMCP under “Allow in the Background”";
constexpr const char* notFoundText = "Not found";
constexpr const char* unknownText = "Unknown";

} // namespace

// The order of the tests matters. An undecodable reply is Unreachable with the malformed reason. A
// different version is VersionMismatch whatever the dates are. Only builds with the same version
// are compared by binary date.
AgentVersion AgentVersion::decided(std::string_view reply, const BuildInfo& client,
                                   const std::optional<std::string>& embeddedHostBinaryDate) {
    const std::optional<BuildInfo> agent = BuildInfo::decoded(reply);
    if (!agent) {
        return {Unreachable{std::string(malformed)}};
    }
    if (!agent->hasSameVersion(client)) {
        return {VersionMismatch{client, *agent}};
    }
    // Without either date there is nothing to tell the builds apart by: they count as the same.
    if (embeddedHostBinaryDate && agent->binaryBuiltISO8601 &&
        *embeddedHostBinaryDate != *agent->binaryBuiltISO8601) {
        return {StaleBuild{*agent}};
    }
    return {Matched{*agent}};
}

std::string agentStatusText(Platform::AgentStatus status) {
    // Each listed status has its own text. Any other value falls out of the switch and reads
    // "Unknown".
    switch (status) {
    case Platform::AgentStatus::notRegistered:
        return notRegisteredText;
    case Platform::AgentStatus::enabled:
        return enabledText;
    case Platform::AgentStatus::requiresApproval:
        return requiresApprovalText;
    case Platform::AgentStatus::notFound:
        return notFoundText;
    }
    return unknownText;
}

} // namespace kestrio
