#pragma once

#include "KestrioMCPCore/Version/BuildInfo.h"
#include "Platform/AgentService.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrio {

// What the last check of the running host agent's build found.
struct AgentVersion {
    struct Matched {
        BuildInfo agent;
        bool operator==(const Matched&) const = default;
    };
    struct VersionMismatch {
        BuildInfo client;
        BuildInfo agent;
        bool operator==(const VersionMismatch&) const = default;
    };
    // Same version, but the running agent's executable is not the one in this app bundle.
    struct StaleBuild {
        BuildInfo agent;
        bool operator==(const StaleBuild&) const = default;
    };
    struct Unreachable {
        std::string reason;
        bool operator==(const Unreachable&) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };

    static constexpr std::string_view malformed = "malformed agent version";

    std::variant<Matched, VersionMismatch, StaleBuild, Unreachable, Unknown, Checking> state = Unknown{};

    bool operator==(const AgentVersion&) const = default;

    // A finished check's outcome is stored only over one that has not finished.
    bool awaitsOutcome() const {
        return std::holds_alternative<Unknown>(state) || std::holds_alternative<Checking>(state);
    }

    // The outcome of a build-info reply: `reply` as the host sent it, `client` this app's build, and
    // the modification time (as binaryBuiltISO8601 writes it) of the host executable inside this app
    // bundle, when it could be read.
    static AgentVersion decided(std::string_view reply, const BuildInfo& client,
                                const std::optional<std::string>& embeddedHostBinaryDate);
};

// The text of a registration status, as the window shows it.
std::string agentStatusText(Platform::AgentStatus status);

} // namespace kestrio
