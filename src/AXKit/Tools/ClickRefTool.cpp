#include "AXKit/Tools/ClickRefTool.h"

#include "AXKit/AppForeground.h"
#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/PostEventGate.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr const char* clickRefDescription =
    "Real click on an element: brings its app frontmost, then clicks its activation point. "
    "Use it when `action \"press\"` (semantic AXPress) misbehaves "
    "(e.g. Catalyst list cells that multi-select) or for click-only/visual targets; "
    "conversely if a click does nothing (off-screen/occluded), fall back to action \"press\". "
    "count=2 double-clicks (e.g. open a row in its own window). "
    "Settles and returns the updated hierarchy. "
    "Requires Accessibility.";
constexpr const char* countDescription = "1=single (default), 2=double, 3=triple.";

constexpr double clickRefBringForwardPause = 0.2;
constexpr std::int64_t minClicks = 1;
constexpr std::int64_t maxClicks = 3;

constexpr const char* postedNote =
    "Click posted at the activation point; synthetic clicks aren't acknowledged — verify the effect in the "
    "returned hierarchy.";

// The activation point, else the frame's centre.
std::optional<Platform::Point> clickPoint(const AXElement& element) {
    if (const std::optional<Platform::Point> point = element.activationPoint()) {
        return point;
    }
    const std::optional<Platform::Rect> frame = element.frame();
    if (!frame) {
        return std::nullopt;
    }
    return Platform::Point{frame->origin.x + frame->size.width / 2, frame->origin.y + frame->size.height / 2};
}

// "count" as an exact integer within 1 to 3; 1 for anything else.
std::int64_t clickCount(const Json::Value& arguments) {
    const Json::Value* count = ToolArguments::member(arguments, "count");
    const std::optional<std::int64_t> asked = count ? ToolArguments::exactInteger(*count) : std::nullopt;
    return std::clamp(asked.value_or(minClicks), minClicks, maxClicks);
}

} // namespace

ClickRefTool::ClickRefTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform), click_(context.click) {}

Json::Value ClickRefTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, clickRefDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("count", Parameter::integer(countDescription))
                               .optional("refresh", ActedResponse::refreshScopeParameter()));
    return descriptor;
}

std::string ClickRefTool::callGranted(const Json::Value& arguments) const {
    if (!PostEventGate::granted(platform_)) {
        return PostEventGate::deniedText();
    }
    const std::optional<std::string> ref = ToolArguments::string(arguments, "ref");
    if (!ref) {
        return ToolError("missing_ref", ToolError::Flag::success).text();
    }
    return ActedResponse::withTarget(registry(), arguments, *ref, [&](const ActedResponse::Target& target) {
        return clickTarget(target, clickCount(arguments));
    });
}

std::string ClickRefTool::clickTarget(const ActedResponse::Target& target, std::int64_t count) const {
    const AXElement& element = target.element;

    const std::optional<Platform::Point> point = clickPoint(element);
    const std::optional<std::int64_t> x = point ? UntrustedNumeric::toInt(point->x) : std::nullopt;
    const std::optional<std::int64_t> y = point ? UntrustedNumeric::toInt(point->y) : std::nullopt;
    if (!x || !y) {
        return ToolError("no_activation_point", ToolError::Flag::success).with("ref", target.ref).text();
    }
    AppForeground::bringForward(platform_, element.pid(), clickRefBringForwardPause);
    const bool posted = ActedResponse::performSettled(
        registry(), element, [&] { return click_ && click_(point->x, point->y, count); });
    if (!posted) {
        return ToolError("event_creation_failed", ToolError::Flag::success).with("ref", target.ref).text();
    }
    const Platform::Deadline deadline(*platform_.clock, ActedResponse::rewalkSeconds);
    return ActedResponse::actedResponse(
        registry(), target.ref, deadline,
        {{"success", true}, {"ref", target.ref}, {"x", *x}, {"y", *y}, {"note", postedNote}}, target.scope);
}

} // namespace kestrio
