/*
 * Normalizes frame rectangles and compares them: standardized flips any negative side so the
 * origin becomes the smallest corner, and sameFrame compares two optional frames component by
 * component after that step.
 */
#include "KestrioMCPCore/Snapshot/FrameGeometry.h"

#include <cmath>

namespace kestrio::FrameGeometry {

namespace {

// Plain equality fails for NaN against NaN, so two NaNs are accepted here as the same number.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

Platform::Rect standardized(const Platform::Rect& rect) {
    Platform::Rect out = rect;
    if (out.size.width < 0) {
        // Example: origin x 10 with width -4 becomes x 6 with width 4.
        out.origin.x += out.size.width;
        out.size.width = -out.size.width;
    }
    if (out.size.height < 0) {
        out.origin.y += out.size.height;
        out.size.height = -out.size.height;
    }
    return out;
}

bool sameFrame(const std::optional<Platform::Rect>& a, const std::optional<Platform::Rect>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    const Platform::Rect x = standardized(*a);
    const Platform::Rect y = standardized(*b);
    return sameNumber(x.origin.x, y.origin.x) && sameNumber(x.origin.y, y.origin.y) &&
           sameNumber(x.size.width, y.size.width) && sameNumber(x.size.height, y.size.height);
}

} // namespace kestrio::FrameGeometry
