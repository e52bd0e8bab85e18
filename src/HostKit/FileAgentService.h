#pragma once

#include "Platform/AgentService.h"
#include "Platform/FileSystem.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserFolders.h"

#include <string>

namespace kestrio {

// The agent's registration on this machine: the registration record (AgentRegistration), which the
// relay reads to start the agent on demand, and a desktop autostart entry that starts the agent at the
// user's login. Registered with its start at login turned off (the entry is gone or hidden, as the
// session's settings do) reads as needing the user's approval; a record whose program is gone reads as
// not found. Main thread.
class FileAgentService final : public Platform::AgentService {
public:
    static constexpr std::string_view entryName = "local.kestrio.host.desktop";
    static constexpr std::string_view noSupportFolder = "there is no application-support folder";
    static constexpr std::string_view unwritablePath =
        "the host's path cannot be written in an autostart entry";
    static constexpr std::string_view missingProgramPrefix = "the host program is missing: ";

    // `program`: this bundle's host; `autostartFolder`: the session's autostart folder
    // ($XDG_CONFIG_HOME/autostart).
    FileAgentService(Platform::FileSystem& files, const Platform::UserFolders& folders,
                     Platform::UrlOpener& urls, std::string program, std::string autostartFolder);

    Platform::AgentStatus status() const override;
    std::optional<std::string> registerAgent() override;
    std::optional<std::string> unregisterAgent() override;
    void openLoginItemsSettings() override;

    // The autostart entry that starts `program`; nothing when its path cannot be written in one.
    static std::optional<std::string> autostartEntry(const std::string& program);

private:
    std::string entryPath() const;

    Platform::FileSystem& files_;
    const Platform::UserFolders& folders_;
    Platform::UrlOpener& urls_;
    const std::string program_;
    const std::string autostartFolder_;
};

} // namespace kestrio
