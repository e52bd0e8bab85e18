/*
 * Replaces the "~" or "~name" prefix of a path with a home folder taken from the process
 * environment. The text comes back unchanged whenever no environment or usable home is found.
 */
#include "KestrioMCPCore/Paths/TildeExpansion.h"

namespace kestrio::TildeExpansion {

std::string expanded(const Platform::ProcessEnvironment* environment, const std::string& text) {
    if (!text.starts_with('~') || environment == nullptr) {
        return text;
    }
    const auto slash = text.find('/');
    // The user name lies between "~" and the first slash: "~bob/x" gives "bob", while "~" and
    // "~/x" give the empty name, meaning the current user.
    const std::string user = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    auto home = user.empty() ? environment->homeDirectory() : environment->homeDirectoryOf(user);
    if (!home || !home->starts_with('/')) {
        return text;
    }
    while (home->size() > 1 && home->back() == '/') {
        home->pop_back();
    }
    if (slash == std::string::npos) {
        return *home;
    }
    // A home of "/" adds nothing, so "~/x" gives "/x", not "//x".
    return (*home == "/" ? std::string() : *home) + text.substr(slash);
}

} // namespace kestrio::TildeExpansion
