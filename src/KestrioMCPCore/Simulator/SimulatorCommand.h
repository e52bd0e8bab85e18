#pragma once

#include "Json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulator control command: /usr/bin/xcrun with "simctl" as its first argument.
namespace kestrio::SimulatorCommand {

inline constexpr const char* executable = "/usr/bin/xcrun";
inline constexpr const char* tool = "simctl";

// The arguments that list the booted devices as JSON.
std::vector<std::string> listBootedDevicesArguments();

struct RuntimeDevices {
    std::string runtime; // the runtime's identifier, e.g. "com.apple.CoreSimulator.SimRuntime.iOS-17-5"
    std::vector<Json::Value> devices; // its device objects, as listed
};

// The runtimes of a device listing ({"devices": {runtime: [device, …]}}) in the order of their
// identifiers, each with its devices; a runtime whose member is not a list of objects is left out.
// Nothing when the text is no such listing.
std::optional<std::vector<RuntimeDevices>> devicesByRuntime(std::string_view listing);

} // namespace kestrio::SimulatorCommand
