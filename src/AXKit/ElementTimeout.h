#pragma once

#include "AXKit/AXElement.h"
#include "Platform/Deadline.h"

#include <algorithm>

namespace kestrio {

// Reads made on behalf of one element get the per-element messaging timeout (or the one a caller
// names) and leave the handle at the default afterwards, however they end.
class ElementTimeout {
public:
    static constexpr float elementSeconds = 1.0f;
    static constexpr float defaultSeconds = 0.0f;
    // What a read bound by a deadline still gets once the deadline has passed (0 would mean the default).
    static constexpr double pastDeadlineSeconds = 0.1;

    explicit ElementTimeout(const AXElement& element, float seconds = elementSeconds) : element_(element) {
        element_.setMessagingTimeout(seconds);
    }
    // For reads that must end by the deadline: what is left of it, at most `mostSeconds`, at least
    // pastDeadlineSeconds.
    ElementTimeout(const AXElement& element, const Platform::Deadline& deadline,
                   float mostSeconds = elementSeconds)
        : element_(element), deadline_(&deadline), mostSeconds_(mostSeconds) {
        renew();
    }
    ~ElementTimeout() { element_.setMessagingTimeout(defaultSeconds); }
    ElementTimeout(const ElementTimeout&) = delete;
    ElementTimeout& operator=(const ElementTimeout&) = delete;

    // Bound by a deadline, the reads from now on get what is left of it now, within the same bounds:
    // a read that ran out the time leaves the next one only the least. A fixed timeout stays as it is.
    void renew() const {
        if (deadline_) {
            element_.setMessagingTimeout(static_cast<float>(
                std::clamp(deadline_->remaining(), pastDeadlineSeconds, static_cast<double>(mostSeconds_))));
        }
    }

private:
    const AXElement& element_;
    const Platform::Deadline* deadline_ = nullptr;
    float mostSeconds_ = elementSeconds;
};

// Whether the element is alive, its check bound by the deadline as ElementTimeout bounds a read.
inline bool isAliveBy(const AXElement& element, const Platform::Deadline& deadline) {
    const ElementTimeout timeout(element, deadline);
    return element.isAlive();
}

} // namespace kestrio
