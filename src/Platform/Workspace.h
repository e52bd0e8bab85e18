#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

enum class ActivationPolicy {
    regular,    // an ordinary app with a Dock icon and menus
    accessory,  // menu-bar extras and the like
    prohibited, // background-only
};

// One running application as the workspace reports it, unfiltered: the pid may be 0 or negative and
// the bundle id and name may be missing.
struct RunningApplication {
    // Stable for the life of one app object; two records with the same identity are the same app.
    std::uint64_t identity = 0;
    std::int32_t pid = 0;
    std::optional<std::string> bundleId;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isActive = false;
    std::optional<std::string> bundlePath;
};

// The session's workspace: running applications and installed ones.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Running applications in the workspace's own order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The running application whose process is `pid`, when there is one.
    virtual std::optional<RunningApplication> applicationForPid(std::int32_t pid) const = 0;
    // The location of the installed application with this bundle id, when there is one.
    virtual std::optional<std::string> urlForApplication(std::string_view bundleId) const = 0;
    // Whether anything exists at the absolute path.
    virtual bool fileExists(const std::string& path) const = 0;
    // The bundle identifier of the application bundle at the absolute path; nothing for a path that is
    // no application bundle or whose bundle has no identifier.
    virtual std::optional<std::string> bundleIdentifierAt(const std::string& path) const = 0;
};

} // namespace kestrio::Platform
