#pragma once

#include "AXKit/AXElement.h"

namespace kestrio {

// Reads made on behalf of one element get the per-element messaging timeout (or the one a caller
// names) and leave the handle at the default afterwards, however they end.
class ElementTimeout {
public:
    static constexpr float elementSeconds = 1.0f;
    static constexpr float defaultSeconds = 0.0f;

    explicit ElementTimeout(const AXElement& element, float seconds = elementSeconds) : element_(element) {
        element_.setMessagingTimeout(seconds);
    }
    ~ElementTimeout() { element_.setMessagingTimeout(defaultSeconds); }
    ElementTimeout(const ElementTimeout&) = delete;
    ElementTimeout& operator=(const ElementTimeout&) = delete;

private:
    const AXElement& element_;
};

} // namespace kestrio
