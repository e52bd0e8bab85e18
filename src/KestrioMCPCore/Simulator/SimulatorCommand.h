#pragma once

// The simulator control command: /usr/bin/xcrun with "simctl" as its first argument.
namespace kestrio::SimulatorCommand {

inline constexpr const char* executable = "/usr/bin/xcrun";
inline constexpr const char* tool = "simctl";

} // namespace kestrio::SimulatorCommand
