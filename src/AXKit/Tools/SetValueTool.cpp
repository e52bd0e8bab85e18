#include "AXKit/Tools/SetValueTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* setValueDescription =
    "Set an element's AXValue (text/slider/etc.) — semantic, not keystrokes. Requires Accessibility.";
constexpr std::string_view setValueMissingArgument = "missing_ref_or_value";

} // namespace

Json::Value SetValueTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, setValueDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("value", Parameter::string())
                               .optional("observe", ElementArguments::observeParameter()));
    return descriptor;
}

std::string SetValueTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<std::string> value = ElementArguments::text(arguments, "value");
    if (!ref || !value) {
        return ToolError(setValueMissingArgument, ToolError::Flag::none).compactText();
    }
    return ElementResults::actOnReference(registry(), *ref, arguments,
                                          [&](const AXElement& element) { return element.setValue(*value); });
}

} // namespace kestrio
