/*
 * Lists booted simulator devices by running the simulator control command through the context's
 * command runner. The output is parsed into devices grouped by runtime, then flattened into one
 * JSON array of udid, name, os and state records. A failed run or unparseable output comes back as
 * error text without an ok flag instead of a list. The runtime's display name is derived once per
 * runtime by runtimeDisplayName.
 */
#include "KestrioMCPCore/Tools/ListSimulatorsTool.h"

#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* listSimulatorsDescription = "List booted simulators via simctl: udid, name, os, state.";
constexpr const char* unparseable = "unparseable simctl output";
constexpr std::string_view runtimeMarker = "SimRuntime.";

// A missing or non-string member becomes an empty string, so a device record lacking a field still
// yields an entry.
std::string textMember(const Json::Value& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

Json::Value ListSimulatorsTool::descriptor() const {
    static const Json::Value descriptor = ToolDescriptor::of(toolName, listSimulatorsDescription);
    return descriptor;
}

std::string ListSimulatorsTool::runtimeDisplayName(std::string_view runtimeKey) {
    // rfind takes the last marker, so a key ending in "SimRuntime.A-B-C" gives "A B C", and a key
    // without the marker is kept whole apart from the dash replacement.
    const auto marker = runtimeKey.rfind(runtimeMarker);
    std::string name(marker == std::string_view::npos ? runtimeKey
                                                      : runtimeKey.substr(marker + runtimeMarker.size()));
    for (char& c : name) {
        if (c == '-') {
            c = ' ';
        }
    }
    return name;
}

std::string ListSimulatorsTool::call(const Json::Value&) const {
    // With no runner nothing is run, and the default-constructed Shell::Result is taken as the
    // outcome.
    const Shell::Result result = runner_ ? Shell::run(*runner_, SimulatorCommand::executable,
                                                      SimulatorCommand::listBootedDevicesArguments())
                                         : Shell::Result{};
    // Any nonzero exit status refuses the whole listing, and the status is quoted in the message.
    if (result.status != 0) {
        return ToolError("simctl failed (status " + std::to_string(result.status) + "); is Xcode installed?",
                         ToolError::Flag::none)
            .text();
    }
    const auto runtimes = SimulatorCommand::devicesByRuntime(result.output);
    // devicesByRuntime yields nothing when the output cannot be parsed; that is reported as an
    // error rather than as an empty list.
    if (!runtimes) {
        return ToolError(unparseable, ToolError::Flag::none).text();
    }
    Json::Value entries = Json::Value::array();
    for (const auto& [runtime, devices] : *runtimes) {
        // Computed once per runtime and shared by all of its devices.
        const std::string os = runtimeDisplayName(runtime);
        for (const Json::Value& device : devices) {
            entries.push_back(Json::Value{
                {"udid", textMember(device, "udid")},
                {"name", textMember(device, "name")},
                {"os", os},
                {"state", textMember(device, "state")},
            });
        }
    }
    // An empty array when the parsed output holds no devices.
    return JSONText::from(entries);
}

} // namespace kestrio
