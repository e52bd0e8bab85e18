/*
 * Builds the not-granted answer from the gate's code, fix text and settings link, once for each
 * tool family.
 */
#include "AXKit/ToolKit/AccessibilityGate.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::AccessibilityGate {

namespace {

std::string notGranted(ToolError::Flag flag) {
    return ToolError(errorCode, flag).howToFix(howToFix).with("deepLink", deepLink).compactText();
}

} // namespace

const std::string& notGrantedText(Family family) {
    // Each static text is built on first use and reused after that; the flag decides whether a
    // leading "success" member is written.
    static const std::string elementTools = notGranted(ToolError::Flag::none);
    static const std::string controlAppTools = notGranted(ToolError::Flag::success);
    return family == Family::elementTools ? elementTools : controlAppTools;
}

} // namespace kestrio::AccessibilityGate
