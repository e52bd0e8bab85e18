#pragma once

#include "Platform/Deadline.h"
#include "Platform/Services.h"
#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string>

// Starts an app that is not running yet from an identity (an application bundle path, a bundle id or
// an app name) through the session's open command, waits for it to show up among the running apps
// and for its accessibility tree to appear, and writes every stage into a timings record the agent
// reads. Runs on the calling thread and blocks it with the clock's sleeps and the open command; never
// fails outward: a failed stage leaves its code under "error" and gives nothing.
namespace kestrio::AppLauncher {

inline constexpr const char* openCommand = "/usr/bin/open";
inline constexpr double openTimeoutSeconds = 10;
inline constexpr double pollIntervalSeconds = 0.2;
inline constexpr double treeWaitSeconds = 4;
inline constexpr double treePollSeconds = 0.15;
inline constexpr float treeMessagingTimeoutSeconds = 2.0f;
inline constexpr double settleSeconds = 0.3;

// The launched app's pid. `timing` gains "form", "error", "openMs", "openStatus", "iterations",
// "timedOut", "matchedAtMs", "axReadyMs" and "totalMs" as the stages are reached (whole milliseconds).
// A path is expanded, made absolute and standardized, and passed after "--", so it can never be read
// as an option.
std::optional<std::int32_t> launchAndAwait(const Platform::Services& services, const std::string& identity,
                                           const Platform::Deadline& deadline, Json::Value& timing);

} // namespace kestrio::AppLauncher
