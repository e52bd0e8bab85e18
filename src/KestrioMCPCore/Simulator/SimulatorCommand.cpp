/*
 * Builds the simctl argument list for the booted devices and reads that command's JSON output into
 * runtimes, each paired with its device objects.
 */
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <algorithm>

namespace kestrio::SimulatorCommand {

std::vector<std::string> listBootedDevicesArguments() {
    return {tool, "list", "devices", "booted", "-j"};
}

std::optional<std::vector<RuntimeDevices>> devicesByRuntime(std::string_view listing) {
    const auto parsed = JSONText::object(listing);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const auto runtimes = parsed->find("devices");
    if (runtimes == parsed->end() || !runtimes->is_object()) {
        return std::nullopt;
    }
    std::vector<RuntimeDevices> found;
    for (const auto& [runtime, devices] : runtimes->items()) {
        // A runtime is dropped whole if its member is not an array or holds any non-object. An
        // empty array passes all_of, so that runtime is kept with no devices.
        if (!devices.is_array() ||
            !std::all_of(devices.begin(), devices.end(),
                         [](const Json::Value& device) { return device.is_object(); })) {
            continue;
        }
        found.push_back({runtime, std::vector<Json::Value>(devices.begin(), devices.end())});
    }
    // This is an empty vector, not nothing, when "devices" is an object with no usable runtime.
    return found;
}

} // namespace kestrio::SimulatorCommand
