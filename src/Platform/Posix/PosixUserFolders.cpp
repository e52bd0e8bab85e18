/*
 * Works out the XDG data and state folders once, at construction, from a home folder and the two
 * variables; the getters only hand the stored results back.
 */
#include "Platform/Posix/PosixUserFolders.h"

#include <cstdlib>

namespace kestrio::Platform {

namespace {

std::optional<std::string> baseFolder(const std::optional<std::string>& variable,
                                      const std::optional<std::string>& home, const char* defaultUnderHome) {
    // Starting with '/' makes the variable both absolute and non-empty; a home of /home/u with
    // XDG_DATA_HOME=rel gives /home/u/.local/share, and a relative home gives nothing.
    if (variable && variable->starts_with('/')) {
        return variable;
    }
    if (home && home->starts_with('/')) {
        return *home + defaultUnderHome;
    }
    return std::nullopt;
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    // The value is copied into a string at once rather than kept as getenv's pointer.
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

} // namespace

PosixUserFolders::PosixUserFolders(std::optional<std::string> home, std::optional<std::string> dataHome,
                                   std::optional<std::string> stateHome)
    : applicationSupport_(baseFolder(dataHome, home, "/.local/share")),
      logs_(baseFolder(stateHome, home, "/.local/state")) {}

PosixUserFolders PosixUserFolders::fromEnvironment(const ProcessEnvironment& environment) {
    return PosixUserFolders(environment.homeDirectory(), environmentVariable("XDG_DATA_HOME"),
                            environmentVariable("XDG_STATE_HOME"));
}

std::optional<std::string> PosixUserFolders::applicationSupportDirectory() const {
    return applicationSupport_;
}

std::optional<std::string> PosixUserFolders::logsDirectory() const {
    return logs_;
}

} // namespace kestrio::Platform
