/*
 * Maps a program's absolute path to its bundle folder using the three fixed in-bundle paths. It
 * also maps a bundle identifier back to a program path inside a given bundle.
 */
#include "HostProtocol/BundleLayout.h"

#include "KestrioMCPCore/Server/AppIdentity.h"

namespace kestrio::BundleLayout {

std::optional<std::string> bundleOf(std::string_view executable) {
    if (!executable.starts_with('/')) {
        return std::nullopt;
    }
    for (const std::string_view program : {appExecutable, hostExecutable, relayExecutable}) {
        // The suffix must follow a '/' and leave at least one character before it. For example,
        // "/Apps/KestrioMCP.app/Contents/MacOS/KestrioMCP" gives "/Apps/KestrioMCP.app", while
        // "/Contents/MacOS/KestrioMCP" alone gives nothing.
        if (executable.size() > program.size() + 1 && executable.ends_with(program) &&
            executable[executable.size() - program.size() - 1] == '/') {
            return std::string(executable.substr(0, executable.size() - program.size() - 1));
        }
    }
    return std::nullopt;
}

std::optional<std::string> programOf(std::string_view bundle, std::string_view bundleIdentifier) {
    // `bundle` is joined as given, with no check of its form.
    const auto inBundle = [bundle](std::string_view program) {
        return std::string(bundle) + "/" + std::string(program);
    };
    if (bundleIdentifier == AppIdentity::appBundleID) {
        return inBundle(appExecutable);
    }
    if (bundleIdentifier == AppIdentity::hostBundleID) {
        return inBundle(hostExecutable);
    }
    if (bundleIdentifier == AppIdentity::relayBundleID) {
        return inBundle(relayExecutable);
    }
    return std::nullopt;
}

} // namespace kestrio::BundleLayout
