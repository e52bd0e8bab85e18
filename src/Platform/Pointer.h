#pragma once

#include "Platform/Geometry.h"

#include <optional>

namespace kestrio::Platform {

// The session's mouse pointer, read and put back by tools that must leave it where the user had it.
// Any thread.
class Pointer {
public:
    virtual ~Pointer() = default;

    // Where the pointer is, in global screen points; nothing when it cannot be read.
    virtual std::optional<Point> location() const = 0;
    // Moves the pointer to `point` without posting an event: no click, no drag, no change to the idle
    // times.
    virtual void warp(Point point) = 0;
};

} // namespace kestrio::Platform
