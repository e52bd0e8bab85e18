#pragma once

#include "Platform/Services.h"

#include <memory>

namespace kestrio {

class ActivityMonitor;

// What every tool is given at construction, besides arguments of its own: the platform it runs on and
// the process-wide services it may use. A program builds one from the platform its main chose and
// hands it to every connection's tools; a test builds its own around a test platform. Tools keep
// copies of the pointers they need, so a context may go away before the tools built from it.
struct ToolContext {
    Platform::Services platform;
    // The process's one user-activity monitor: what check_user_activity and the activity header read
    // and what synthetic input reports its own events to. Null on a platform without a clock.
    std::shared_ptr<ActivityMonitor> activityMonitor;

    // A context on `platform` with a monitor of its own that reads the platform's window server and
    // clock; without a clock, none (a monitor takes a reading as it is made).
    static ToolContext forPlatform(Platform::Services platform);
};

} // namespace kestrio
