#pragma once

#include <cstdint>

namespace kestrio::Platform {

// The accessibility API's result codes. Only the ones this system tells apart are named; a backend
// may answer any other code (a test can make one with static_cast).
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    // The element no longer exists: the one code that means "gone".
    invalidUIElement = -25202,
    // The app did not answer (within the messaging timeout) or the request could not be carried out.
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notImplemented = -25208,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
};

} // namespace kestrio::Platform
