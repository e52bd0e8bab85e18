#pragma once

namespace kestrio::Platform {

// Screen geometry in points, origin at the top left of the main display, y growing downwards.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
    // The left and top edges are inside, the right and bottom ones outside, so that rectangles side
    // by side never both hold a point.
    bool contains(Point point) const {
        return point.x >= origin.x && point.y >= origin.y && point.x < origin.x + size.width &&
               point.y < origin.y + size.height;
    }
};

} // namespace kestrio::Platform
