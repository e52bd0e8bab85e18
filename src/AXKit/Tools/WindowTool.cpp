/*
 * Implements window. callGranted requires ref and action, resolves the ref to an element, and
 * choose turns the action and its numbers into a deferred write on that element. The write is
 * handed to ElementResults::actResult together with the fields to echo and whether to observe
 * settling. A missing or unknown action, or missing coordinates, return an error before anything
 * is written.
 */
#include "AXKit/Tools/WindowTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <functional>

namespace kestrio {

namespace {

constexpr const char* windowDescription = "Window management on a window ref via AX writes. "
                                          "action: move|resize|minimize|unminimize|raise. "
                                          "Requires Accessibility.";

constexpr std::string_view moveAction = "move";
constexpr std::string_view resizeAction = "resize";
constexpr std::string_view minimizeAction = "minimize";
constexpr std::string_view unminimizeAction = "unminimize";
constexpr std::string_view raiseAction = "raise";

constexpr std::string_view missingRefOrAction = "missing_ref_or_action";
constexpr std::string_view missingXOrY = "missing_x_or_y";
constexpr std::string_view missingWOrH = "missing_w_or_h";
constexpr std::string_view unknownAction = "unknown_action";

// The window's change, or the fixed error that stops the call first.
struct Chosen {
    std::function<bool()> perform;
    std::string_view error;
};

// Any JSON number counts, a boolean as 1 or 0.
Chosen choose(const std::string& action, const AXElement& window, const Json::Value& arguments) {
    const auto number = [&](const char* name) { return ToolArguments::doubleValue(arguments, name); };
    if (action == moveAction) {
        const auto x = number("x");
        const auto y = number("y");
        // One coordinate alone is not enough: a missing x or y gives the same error.
        if (!x || !y) {
            return {{}, missingXOrY};
        }
        // The lambda holds the window by reference, so the Chosen must be used while the resolved
        // element is alive; the point is copied in now.
        return {[&window, point = Platform::Point{*x, *y}] { return window.setPosition(point); }, {}};
    }
    if (action == resizeAction) {
        const auto w = number("w");
        const auto h = number("h");
        if (!w || !h) {
            return {{}, missingWOrH};
        }
        return {[&window, size = Platform::Size{*w, *h}] { return window.setSize(size); }, {}};
    }
    if (action == minimizeAction || action == unminimizeAction) {
        // minimized is true for minimize and false for unminimize, so one setter covers both
        // actions.
        return {[&window, minimized = action == minimizeAction] { return window.setMinimized(minimized); },
                {}};
    }
    if (action == raiseAction) {
        return {[&window] { return window.raise(); }, {}};
    }
    // Action names compare exactly, so any other spelling or case ends here.
    return {{}, unknownAction};
}

} // namespace

Json::Value WindowTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, windowDescription,
        ToolSchema()
            .required("ref", Parameter::string())
            .required("action",
                      Parameter::string().oneOf({std::string(moveAction), std::string(resizeAction),
                                                 std::string(minimizeAction), std::string(unminimizeAction),
                                                 std::string(raiseAction)}))
            .optional("x", Parameter::number())
            .optional("y", Parameter::number())
            .optional("w", Parameter::number())
            .optional("h", Parameter::number())
            .optional("observe", ElementArguments::observeParameter()));
    return descriptor;
}

std::string WindowTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<std::string> action = ElementArguments::text(arguments, "action");
    if (!ref || !action) {
        return ToolError(missingRefOrAction, ToolError::Flag::none).compactText();
    }
    // The element exists only for this callback, which is why choose and the write both run inside
    // it.
    return ElementResults::withResolvedElement(registry(), *ref, [&](const AXElement& window) {
        const Chosen chosen = choose(*action, window, arguments);
        if (!chosen.perform) {
            // chosen.error always refers to one of the namespace constants, so the view stays
            // valid.
            return ToolError(chosen.error, ToolError::Flag::none).compactText();
        }
        // perform is passed on uncalled; actResult receives it with the ref and action to echo and
        // the observe setting.
        return ElementResults::actResult(registry(), window, ElementArguments::observesSettle(arguments),
                                         {{"ref", *ref}, {"action", *action}}, chosen.perform);
    });
}

} // namespace kestrio
