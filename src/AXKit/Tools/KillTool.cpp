/*
 * Answers kill by passing the identity and signal arguments, as read, to an AppTerminator over the
 * stored platform services and serializing what it returns. It overrides call rather than
 * callGranted, so nothing here checks accessibility permission or touches an element registry.
 */
#include "AXKit/Tools/KillTool.h"

#include "AXKit/ToolKit/AppTerminator.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

namespace kestrio {

namespace {

constexpr const char* killDescription =
    "Terminate an app by `identity` (exact pid, "
    "or a case-insensitive substring of the bundle id or app name — "
    "several matches return `ambiguous` and kill nothing). "
    "With no `signal`, escalates gracefully: SIGHUP → wait 2s → SIGTERM → wait 2s → SIGKILL, "
    "stopping as soon as it exits. "
    "With `signal` (SIGHUP/SIGINT/SIGTERM/SIGKILL or a number), sends only that one. "
    "No Accessibility required.";
constexpr const char* identityDescription =
    "Exact pid, or a case-insensitive substring of the bundle id or app name. "
    "Exact matches win; if more than one app matches, nothing is killed and the candidates are returned.";
constexpr const char* signalDescription = "Optional single signal (e.g. SIGTERM, SIGKILL, or a number). "
                                          "Omit for graceful SIGHUP→SIGTERM→SIGKILL escalation.";

} // namespace

// Only identity is required; the matching and escalation rules are spelled out in the description
// text the caller reads.
Json::Value KillTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, killDescription,
                           ToolSchema()
                               .required("identity", Parameter::string(identityDescription))
                               .optional("signal", Parameter::string(signalDescription)));
    return descriptor;
}

std::string KillTool::call(const Json::Value& arguments) const {
    // Any checking of the identity and signal values is left to AppTerminator::terminate; nothing
    // is validated here.
    return JSONText::from(AppTerminator(platform_).terminate(ToolArguments::string(arguments, "identity"),
                                                             ToolArguments::string(arguments, "signal")));
}

} // namespace kestrio
