/*
 * Answers get_changes by asking the registry to diff the app's tree against its stored baseline at
 * the requested depth, converting the diff with ElementDiffJSON and adding whether the walk was
 * partial. A partial walk puts its warning in front of any hint the diff already carried, so the
 * response holds a single hint string.
 */
#include "AXKit/Tools/GetChangesTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/Snapshot/ElementDiffJSON.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

namespace kestrio {

namespace {

constexpr const char* getChangesDescription =
    "Diff the app's UI against the last get_changes/snapshot (added/removed/changed by ref). "
    "First call is the baseline. "
    "`partial: true` means the walk hit its time budget: removals are suppressed "
    "(unreached ≠ removed) and unreached elements may be missing. "
    "Requires Accessibility.";
constexpr std::string_view partialHint = "partial snapshot: removals suppressed; unreached elements may be "
                                         "missing — narrow with control_app or retry";
constexpr std::string_view hintSeparator = "; ";
constexpr std::string_view getChangesMissingPid = "missing_pid";

} // namespace

Json::Value GetChangesTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, getChangesDescription,
        ToolSchema().required("pid", Parameter::integer()).optional("depth", Parameter::integer()));
    return descriptor;
}

std::string GetChangesTool::callGranted(const Json::Value& arguments) const {
    const auto read = ElementArguments::processId(arguments, getChangesMissingPid);
    if (const auto* error = std::get_if<std::string>(&read)) {
        return *error;
    }
    const std::int32_t pid = std::get<std::int32_t>(read);
    // Depth defaults to 4 when no integer depth is given.
    const ElementRegistry::Changes changes =
        registry().getChanges(pid, ElementArguments::integer(arguments, "depth").value_or(defaultDepth));
    // The diff's own hint names what went unread; a partial snapshot's comes first.
    Json::Value result = ElementDiffJSON::from(changes.diff);
    // Set on every response, false included, so callers need not test for the key's presence.
    result["partial"] = changes.partial;
    if (changes.partial) {
        // With a diff hint "X" the result reads "partial snapshot: ... or retry; X". Without a
        // diff hint it is the partial hint alone, and a non-partial response keeps the diff's hint
        // untouched.
        const std::string unread =
            result.contains("hint") ? std::string(hintSeparator) + result["hint"].get<std::string>() : "";
        result["hint"] = std::string(partialHint) + unread;
    }
    return JSONText::from(result);
}

} // namespace kestrio
