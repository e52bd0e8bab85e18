#pragma once

#include "KestrioMCPCore/Apps/RunningApp.h"
#include "Platform/Services.h"

#include <optional>
#include <set>
#include <string_view>
#include <vector>

// Which apps are running and under which pids they can be driven, read live from the given platform's
// workspace and window server at every call; nothing is cached.
namespace kestrio::RunningApps {

inline constexpr std::string_view deviceHubBundleId = "com.apple.dt.Devices";
inline constexpr std::string_view deviceHubName = "Device Hub";
inline constexpr std::string_view unknownName = "(unknown)";

// The workspace's running apps in its order; apps without a usable pid are left out.
std::vector<RunningApp> current(const Platform::Services& services);

// The app's pid when above 0; for the Device Hub, which the workspace may list without one, the
// single process owning its windows; otherwise nothing.
std::optional<std::int32_t> usablePid(const Platform::Services& services,
                                      const Platform::RunningApplication& app);

// Every pid that owns at least one window (shown ones only when asked); empty when there is no list.
std::set<std::int32_t> windowOwnerPIDs(const Platform::Services& services, bool onScreenOnly);

} // namespace kestrio::RunningApps
