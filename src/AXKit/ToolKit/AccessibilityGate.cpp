#include "AXKit/ToolKit/AccessibilityGate.h"

namespace kestrio::AccessibilityGate {

namespace {

// None of the three texts holds a character that JSON escapes.
std::string compactObject(std::string_view prefix) {
    std::string text(prefix);
    text.append(R"("error":")").append(errorCode);
    text.append(R"(","howToFix":")").append(howToFix);
    text.append(R"(","deepLink":")").append(deepLink).append(R"("})");
    return text;
}

} // namespace

const std::string& notGrantedText(Family family) {
    static const std::string elementTools = compactObject("{");
    static const std::string controlAppTools = compactObject(R"({"success":false,)");
    return family == Family::elementTools ? elementTools : controlAppTools;
}

} // namespace kestrio::AccessibilityGate
