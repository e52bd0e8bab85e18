#include "KestrioMCPCore/Tools/ListSimulatorsTool.h"

#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr const char* description = "List booted simulators via simctl: udid, name, os, state.";
constexpr const char* unparseable = "unparseable simctl output";
constexpr std::string_view runtimeMarker = "SimRuntime.";

std::string textMember(const Json::Value& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

Json::Value ListSimulatorsTool::descriptor() const {
    static const Json::Value descriptor = ToolDescriptor::of(toolName, description);
    return descriptor;
}

std::string ListSimulatorsTool::runtimeDisplayName(std::string_view runtimeKey) {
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
    const std::vector<std::string> arguments = {SimulatorCommand::tool, "list", "devices", "booted", "-j"};
    const Shell::Result result =
        runner_ ? Shell::run(*runner_, SimulatorCommand::executable, arguments) : Shell::Result{};
    if (result.status != 0) {
        return ToolError("simctl failed (status " + std::to_string(result.status) + "); is Xcode installed?",
                         ToolError::Flag::none)
            .text();
    }
    const auto parsed = JSONText::object(result.output);
    if (!parsed || !parsed->is_object() || !parsed->contains("devices") ||
        !(*parsed)["devices"].is_object()) {
        return ToolError(unparseable, ToolError::Flag::none).text();
    }
    Json::Value entries = Json::Value::array();
    for (const auto& [runtimeKey, devices] : (*parsed)["devices"].items()) {
        if (!devices.is_array() || !std::all_of(devices.begin(), devices.end(),
                                                [](const Json::Value& d) { return d.is_object(); })) {
            continue;
        }
        const std::string os = runtimeDisplayName(runtimeKey);
        for (const Json::Value& device : devices) {
            entries.push_back(Json::Value{
                {"udid", textMember(device, "udid")},
                {"name", textMember(device, "name")},
                {"os", os},
                {"state", textMember(device, "state")},
            });
        }
    }
    return JSONText::from(entries);
}

} // namespace kestrio
