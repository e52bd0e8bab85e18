#include "AXKit/ToolKit/PostEventGate.h"

namespace kestrio::PostEventGate {

bool granted(const Platform::Services& platform) {
    return platform.eventPoster && platform.eventPoster->preflightPostEventAccess();
}

} // namespace kestrio::PostEventGate
