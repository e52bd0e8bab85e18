#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the programs lie in the installed app bundle: the control app in "Contents/MacOS", the host
// app and the relay in "Contents/Helpers". A program finds its bundle from its own executable's path,
// and its peers in the same bundle.
namespace kestrio::BundleLayout {

inline constexpr std::string_view appExecutable = "Contents/MacOS/KestrioMCP";
inline constexpr std::string_view hostExecutable =
    "Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";
inline constexpr std::string_view relayExecutable = "Contents/Helpers/KestrioRelay";

// The bundle folder ("…/KestrioMCP.app") of one of the three programs, from the program's absolute
// path; nothing for any other path.
std::optional<std::string> bundleOf(std::string_view executable);
// The program with the bundle identifier inside the bundle; nothing for an identifier not ours.
std::optional<std::string> programOf(std::string_view bundle, std::string_view bundleIdentifier);

} // namespace kestrio::BundleLayout
