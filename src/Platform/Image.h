#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrio::Platform {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Color&) const = default;
};

// A picture in memory: rows top to bottom, four bytes per pixel in the order red, green, blue, alpha,
// alpha not premultiplied. What captures deliver, what the PNG writer takes and what recognition reads.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    Image() = default;
    // Every pixel the one colour.
    Image(std::uint32_t w, std::uint32_t h, Color fill = {}) : width(w), height(h) {
        rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = fill.red;
            rgba[i + 1] = fill.green;
            rgba[i + 2] = fill.blue;
            rgba[i + 3] = fill.alpha;
        }
    }

    std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
    // Not empty, and holding exactly the bytes its size says.
    bool isWellFormed() const { return width > 0 && height > 0 && rgba.size() == stride() * height; }
    bool operator==(const Image&) const = default;
};

} // namespace kestrio::Platform
