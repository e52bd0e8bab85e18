#pragma once

#include "ControlApp/AppModel.h"
#include "ControlApp/HostLifecycle.h"
#include "ControlApp/IpcHostConnector.h"
#include "HostKit/FileAgentService.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixProcessControl.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/PosixProcessList.h"
#include "Platform/Posix/PosixUrlOpener.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/SystemClock.h"
#include "Platform/Posix/UnixSocketIpc.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrio {

// The control app's pieces on this machine, for the app bundle its program lies in: the agent's
// registration (a record and an autostart entry), the host processes, the host connections over
// the local transport and the desktop's URL opener. Main thread.
class ControlAppParts {
public:
    static constexpr std::string_view autostartSubfolder = "/autostart";
    static constexpr std::string_view defaultConfigHome = "/.config";

    // Nothing when this program does not lie in its bundle ("…/KestrioMCP.app/Contents/MacOS").
    static std::unique_ptr<ControlAppParts> forThisProgram();

    // The start of every launch and its two command-line modes (see HostLifecycle::startUp).
    std::optional<int> startUp(const std::vector<std::string>& arguments, std::ostream& errors);
    // The window's model over these parts, which outlive it.
    std::unique_ptr<AppModel> makeModel(MainExecutor& mainThread);

    // The session's autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    static std::string autostartFolder(const char* configHome, const std::optional<std::string>& home);

    explicit ControlAppParts(std::string bundle);

private:
    const std::string bundle_;
    Platform::PosixProcessEnvironment environment_;
    std::shared_ptr<Platform::SystemClock> clock_ = std::make_shared<Platform::SystemClock>();
    Platform::PosixFileSystem files_;
    Platform::PosixUserFolders folders_;
    Platform::PosixUrlOpener urls_;
    FileAgentService agent_;
    Platform::PosixProcessList processes_;
    Platform::PosixProcessControl control_;
    Platform::UnixSocketIpc ipc_;
    const HostLifecycle::Hosts hosts_;
    IpcHostConnector connector_;
    // This machine tells no program how long the user has been idle: the readings stay at 0.
    const ActivityMonitor activity_;
};

} // namespace kestrio
