#pragma once

#include "Platform/ProcessEnvironment.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// Which build a program is: the version numbers and build stamp fixed at build time, plus the
// modification time of the running executable, read at run time, so that a stale program left over
// from before an update can be told apart even where the version numbers agree.
struct BuildInfo {
    std::string marketingVersion;
    std::string buildNumber;
    std::string buildId;
    // ISO 8601 with milliseconds, UTC ("2025-01-02T03:04:05.678Z"); absent when unreadable.
    std::optional<std::string> binaryBuiltISO8601;

    bool operator==(const BuildInfo&) const = default;

    // The running program's identity, the executable's time read afresh from `environment`.
    static BuildInfo current(const Platform::ProcessEnvironment& environment);
    // The identity fixed at build time alone, for a program that cannot read its executable's time.
    static BuildInfo fixedAtBuild();

    // Only the version numbers are compared; the build stamp and the file time are not.
    bool hasSameVersion(const BuildInfo& other) const;
    // "0.2.44 (46)".
    std::string displayString() const;

    // Compact JSON; "binaryBuiltISO8601" only when present. Never fails (a fixed text stands in).
    std::string jsonString() const;
    // Nothing when the text is not a JSON object with the three required strings.
    static std::optional<BuildInfo> decoded(std::string_view json);

    // A modification time (seconds since 1970) in the form of binaryBuiltISO8601.
    static std::optional<std::string> iso8601(double secondsSince1970);
};

} // namespace kestrio
