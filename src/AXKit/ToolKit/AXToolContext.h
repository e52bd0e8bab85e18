#pragma once

#include "AXKit/ElementRegistry.h"
#include "AXKit/TypeOutcome.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrio {

// What the accessibility tools of one connection are built on: the tools' context (platform and
// process services), the connection's one element registry, which every one of them shares so a
// reference any tool issued works in all, the two callbacks into synthetic input, and the trust test.
// The callbacks and the test may be called from any thread; the registry only from the connection's
// request queue.
struct AXToolContext {
    // A left-button click at a global screen point with a click count; whether it was posted.
    using ClickCallback = std::function<bool(double x, double y, std::int64_t clickCount)>;
    // Types the text as keystrokes, or with `paste` pastes it through the pasteboard, which may ask
    // `consumed` whether the target has taken the paste.
    using TypeCallback =
        std::function<TypeOutcome(std::string_view text, bool paste, const std::function<bool()>& consumed)>;
    // Whether this process holds the Accessibility grant.
    using TrustTest = std::function<bool()>;

    ToolContext tools;
    std::shared_ptr<ElementRegistry> registry;
    ClickCallback click;
    TypeCallback type;
    TrustTest isTrusted;

    // A connection's context: a new registry on the tools' platform, and the platform's trust test,
    // which never prompts (false without an accessibility API).
    static AXToolContext forConnection(ToolContext tools, ClickCallback click, TypeCallback type);
};

} // namespace kestrio
