/*
 * Builds one connection's tool context from the given services and callbacks, plus a fresh
 * registry and a trust test.
 */
#include "AXKit/ToolKit/AXToolContext.h"

namespace kestrio {

AXToolContext AXToolContext::forConnection(ToolContext tools, ClickCallback click, TypeCallback type) {
    auto registry = std::make_shared<ElementRegistry>(tools.platform);
    // The pointer is captured by copy because `tools` is moved into the result below.
    TrustTest isTrusted = [accessibility = tools.platform.accessibility] {
        return accessibility && accessibility->isProcessTrusted(false);
    };
    return AXToolContext{std::move(tools), std::move(registry), std::move(click), std::move(type),
                         std::move(isTrusted)};
}

} // namespace kestrio
