/*
 * Finds the agent's registration record under the application-support folder and reads the
 * registered program from it. Only the first line counts, and it must be an absolute path.
 */
#include "HostProtocol/AgentRegistration.h"

#include "KestrioMCPCore/Server/AppIdentity.h"

#include <variant>

namespace kestrio::AgentRegistration {

namespace {

constexpr const char* recordFolder = "/KestrioMCP/LaunchAgents/";

} // namespace

std::optional<std::string> recordPath(const Platform::UserFolders& folders) {
    const std::optional<std::string> support = folders.applicationSupportDirectory();
    if (!support) {
        return std::nullopt;
    }
    // `recordFolder` supplies both separating slashes around the plist name.
    return *support + recordFolder + std::string(AppIdentity::launchAgentPlistName);
}

std::optional<std::string> registeredProgram(const Platform::FileSystem& files,
                                             const Platform::UserFolders& folders) {
    const std::optional<std::string> path = recordPath(folders);
    if (!path) {
        return std::nullopt;
    }
    // No size limit is passed. Any failed read (the variant holds no string) gives nothing.
    const auto read = files.readFile(*path, Platform::FileSystem::anySize);
    const std::string* text = std::get_if<std::string>(&read);
    if (text == nullptr) {
        return std::nullopt;
    }
    // Without a newline, the whole text is the program.
    std::string program = text->substr(0, text->find('\n'));
    // An embedded NUL would cut the path short wherever it is used as a C string.
    if (!program.starts_with('/') || program.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return program;
}

} // namespace kestrio::AgentRegistration
