#pragma once

#include <string_view>

// Every name by which the programs find and trust each other, fixed at build time. The bundle
// identifier prefix on this machine is "local".
namespace kestrio::AppIdentity {

inline constexpr std::string_view bundleIdentifierPrefix = "local";
// The build variant word: every bundle identifier ends with it.
inline constexpr std::string_view variant = "user";
// The developer team of the signing certificates.
inline constexpr std::string_view teamID = "K7QWZ2RV9D";

inline constexpr std::string_view appBundleID = "local.kestrio.user";
inline constexpr std::string_view base = appBundleID;
inline constexpr std::string_view hostBundleID = "local.kestrio.host.user";
inline constexpr std::string_view relayBundleID = "local.kestrio.relay.user";
inline constexpr std::string_view launchAgentLabel = hostBundleID;
inline constexpr std::string_view launchAgentPlistName = "local.kestrio.host.plist";
// teamID, ".", hostBundleID.
inline constexpr std::string_view machServiceName = "K7QWZ2RV9D.local.kestrio.host.user";
// Where the control app is meant to be installed; nothing reads it.
inline constexpr std::string_view expectedInstallDirectory = "~/Applications";

// What a client of the host must satisfy: the relay or the control app, signed by the same team.
inline constexpr std::string_view callerRequirement =
    R"(anchor apple generic and certificate leaf[subject.OU] = "K7QWZ2RV9D" and (identifier "local.kestrio.relay.user" or identifier "local.kestrio.user"))";
// What the host must satisfy towards the control app.
inline constexpr std::string_view hostRequirement =
    R"(anchor apple generic and certificate leaf[subject.OU] = "K7QWZ2RV9D" and identifier "local.kestrio.host.user")";

} // namespace kestrio::AppIdentity
