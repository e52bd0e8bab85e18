/*
 * Answers check_user_activity with the activity monitor's current snapshot as JSON text and
 * ignores any arguments; the descriptor is built once and then reused.
 */
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

namespace kestrio {

namespace {

constexpr const char* checkUserActivityDescription =
    "Report how long since the user last used the mouse and keyboard (idle times in ms; combinedIdleMs is "
    "the smaller of the two). Query this to decide whether it's polite to drive the UI now. "
    "`mayReflectOwnInput` is true when the most recent input may have been the server's own synthetic action "
    "rather than the user; `userIdleMs` is the combined idle with the server's own synthetic input masked "
    "out \u2014 the best estimate of how long the REAL user has been idle. No permission required.";

} // namespace

Json::Value CheckUserActivityTool::descriptor() const {
    // Built on the first call only; later calls return a copy of the same value.
    static const Json::Value descriptor = ToolDescriptor::of(toolName, checkUserActivityDescription);
    return descriptor;
}

std::string CheckUserActivityTool::call(const Json::Value&) const {
    // Each call takes a fresh snapshot, so two calls can report different idle times; the monitor
    // must be set, as the constructor requires.
    return JSONText::from(monitor_->snapshot().dictionary());
}

} // namespace kestrio
