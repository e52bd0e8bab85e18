#pragma once

#include <cstdint>
#include <functional>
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

// Why the workspace could not open an application, in its own words for people.
struct LaunchFailure {
    std::string description;
};

// The session's workspace: running applications and installed ones. The queries answer at once and
// may be called from any thread.
class Workspace {
public:
    // The answer to openApplication: the running application, an error, both or neither.
    using OpenCompletion =
        std::function<void(std::optional<RunningApplication> app, std::optional<LaunchFailure> error)>;

    virtual ~Workspace() = default;

    // Running applications in the workspace's own order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The running application whose process is `pid`, when there is one.
    virtual std::optional<RunningApplication> applicationForPid(std::int32_t pid) const = 0;
    // The bundle path of the installed application with this bundle id, when there is one.
    virtual std::optional<std::string> applicationPath(std::string_view bundleId) const = 0;
    // Whether anything exists at the absolute path.
    virtual bool fileExists(const std::string& path) const = 0;
    // The bundle identifier of the application bundle at the absolute path; nothing for a path that is
    // no application bundle or whose bundle has no identifier.
    virtual std::optional<std::string> bundleIdentifierAt(const std::string& path) const = 0;

    // Starts the application bundle at the absolute path, or reuses its running instance, bringing it
    // to the front when `activates`. Only an application bundle is ever started: any other path (a
    // folder, a document, an executable file) is refused with an error and nothing runs. Returns at
    // once; the completion comes at most once, on any thread (or on the caller's, before the call
    // returns), with the app, an error, both or neither, or never at all. It may come long after its
    // caller stopped waiting, so it must own whatever it touches.
    virtual void openApplication(const std::string& path, bool activates, OpenCompletion completion) = 0;
};

} // namespace kestrio::Platform
