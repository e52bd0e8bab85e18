#include "AXKit/Tools/OpenMenuTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

namespace kestrio {

namespace {

constexpr const char* openMenuDescription =
    "Drive an app's menu bar by title path, e.g. [\"File\",\"Export…\",\"PDF…\"]. Requires Accessibility.";
constexpr std::string_view missingPidOrPath = "missing_pid_or_path";

} // namespace

Json::Value OpenMenuTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, openMenuDescription,
                           ToolSchema()
                               .required("pid", Parameter::integer())
                               .required("path", Parameter::array(Parameter::string()))
                               .optional("observe", ElementArguments::observeParameter()));
    return descriptor;
}

std::string OpenMenuTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::vector<std::string>> path = ElementArguments::texts(arguments, "path");
    const auto read = ElementArguments::processId(arguments, missingPidOrPath, path && !path->empty());
    if (const auto* error = std::get_if<std::string>(&read)) {
        return *error;
    }
    const std::int32_t pid = std::get<std::int32_t>(read);
    ElementRegistry::MenuResult walked;
    const auto walk = [&] { walked = registry().openMenu(pid, *path); };
    Json::Value result;
    if (ElementArguments::observesSettle(arguments)) {
        ElementResults::addSettleReport(result, ElementResults::settle(registry(), pid, walk));
    } else {
        walk();
    }
    const auto* failure = std::get_if<ElementRegistry::MenuFailure>(&walked);
    result["ok"] = failure == nullptr;
    result["message"] = failure ? failure->description : std::get<std::string>(walked);
    return JSONText::from(result);
}

} // namespace kestrio
