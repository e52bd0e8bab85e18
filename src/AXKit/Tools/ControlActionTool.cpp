#include "AXKit/Tools/ControlActionTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/Control/ActionVocab.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* controlActionDescription =
    "Perform an action on a ref (press, menu, inc, dec, disclose, collapse, or a custom-action label), "
    "wait for the UI to settle, and return the updated hierarchy one level up. "
    "Requires Accessibility.";
constexpr const char* actionDescription = "Short verb, full AX name, or the displayed custom-action label.";

constexpr std::string_view controlActionMissingArgument = "missing_ref_or_action";
constexpr std::string_view noSuchAction = "no_such_action";
constexpr std::string_view disclose = "disclose";
constexpr std::string_view collapse = "collapse";
constexpr std::string_view disclosureTriangle = "AXDisclosureTriangle";
constexpr std::string_view press = "AXPress";

// The element's first raw action name the text stands for, read now.
std::optional<std::string> matchingAction(const AXElement& element, const std::string& text) {
    for (std::string& raw : element.rawActionNames()) {
        if (ActionVocab::matches(text, raw)) {
            return std::move(raw);
        }
    }
    return std::nullopt;
}

std::string noSuchActionError(const AXElement& element, const std::string& ref) {
    std::vector<std::string> labels;
    for (const std::string& raw : element.rawActionNames()) {
        labels.push_back(ActionVocab::displayLabel(raw));
    }
    return ToolError(noSuchAction, ToolError::Flag::success)
        .with("ref", ref)
        .with("valid", ElementResults::textArray(labels))
        .text();
}

} // namespace

ControlActionTool::ControlActionTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value ControlActionTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, controlActionDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("action", Parameter::string(actionDescription))
                               .optional("refresh", ActedResponse::refreshScopeParameter()));
    return descriptor;
}

bool ControlActionTool::toggleDisclosure(const AXElement& element, bool open) {
    if (element.isDisclosingSettable() && element.setDisclosing(open)) {
        return true;
    }
    for (const AXElement& child : element.children()) {
        if (child.role() == disclosureTriangle) {
            return child.perform(press);
        }
    }
    return false;
}

std::string ControlActionTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<std::string> action = ElementArguments::text(arguments, "action");
    if (!ref || !action) {
        return ToolError(controlActionMissingArgument, ToolError::Flag::success).text();
    }
    return ActedResponse::withTarget(registry(), arguments, *ref, [&](const ActedResponse::Target& acting) {
        const AXElement& element = acting.element;
        const bool pseudo = *action == disclose || *action == collapse;
        if (!pseudo && !matchingAction(element, *action)) {
            return noSuchActionError(element, *ref);
        }
        const auto perform = [&] {
            if (pseudo) {
                return toggleDisclosure(element, *action == disclose);
            }
            const std::optional<std::string> raw = matchingAction(element, *action);
            return raw && element.perform(*raw);
        };
        return ActedResponse::act(registry(), acting, perform, [&](bool performed) {
            return Json::Value{{"success", performed}, {"ok", performed}, {"ref", *ref}, {"action", *action}};
        });
    });
}

} // namespace kestrio
