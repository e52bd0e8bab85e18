#pragma once

#include "Platform/ProcessEnvironment.h"
#include "Platform/UserFolders.h"

namespace kestrio::Platform {

// The XDG base folders: application support is $XDG_DATA_HOME (default ~/.local/share), logs are
// $XDG_STATE_HOME (default ~/.local/state). A variable that is empty or not an absolute path is
// ignored, as the XDG rules ask.
class PosixUserFolders final : public UserFolders {
public:
    PosixUserFolders(std::optional<std::string> home, std::optional<std::string> dataHome,
                     std::optional<std::string> stateHome);
    // The two variables of this process, and the home folder `environment` knows.
    static PosixUserFolders fromEnvironment(const ProcessEnvironment& environment);

    std::optional<std::string> applicationSupportDirectory() const override;
    std::optional<std::string> logsDirectory() const override;

private:
    std::optional<std::string> applicationSupport_;
    std::optional<std::string> logs_;
};

} // namespace kestrio::Platform
