#include "AXKit/ToolKit/PostEventGate.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::PostEventGate {

bool granted(const Platform::Services& platform) {
    return platform.eventPoster && platform.eventPoster->preflightPostEventAccess();
}

std::string deniedText() {
    return ToolError(errorCode, ToolError::Flag::success).howToFix(howToFix).compactText();
}

} // namespace kestrio::PostEventGate
