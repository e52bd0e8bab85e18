#include "AXKit/AppSignatures.h"

#include "AXKit/AXSnapshot.h"

namespace kestrio {

namespace {

// What an app without an accessibility API signs as: the same every time, so it counts as quiet.
constexpr std::int64_t unreadableTreeSignature = 0;

} // namespace

AppSignatures::AppSignatures(const Platform::Services& services, std::int32_t pid) {
    if (services.accessibility) {
        app_.emplace(AXElement::application(*services.accessibility, pid));
    }
}

std::optional<std::int64_t> AppSignatures::structural(std::int64_t maxDepth,
                                                      const Platform::Deadline& deadline) const {
    if (!app_) {
        return unreadableTreeSignature;
    }
    return AXSnapshot::structuralSignature(*app_, maxDepth, maxNodes, deadline);
}

std::optional<std::int64_t> AppSignatures::change(std::int64_t maxDepth,
                                                  const Platform::Deadline& deadline) const {
    if (!app_) {
        return unreadableTreeSignature;
    }
    return AXSnapshot::changeSignature(*app_, maxDepth, maxNodes, deadline);
}

} // namespace kestrio
