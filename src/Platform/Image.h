#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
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
// Its pixels come from the memory resource it is made with (a copy's from the default one), which also
// serves the planes recognition makes of it.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::pmr::vector<std::uint8_t> rgba; // width * height * 4 bytes

    Image() = default;
    // Every pixel the one colour.
    Image(std::uint32_t w, std::uint32_t h, Color fill = {},
          std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : width(w), height(h), rgba(memory) {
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

// The memory pictures take their pixels from: `pictureMemory`, or the default heap when there is none.
inline std::pmr::memory_resource*
memoryForPictures(const std::shared_ptr<std::pmr::memory_resource>& pictureMemory) {
    return pictureMemory ? pictureMemory.get() : std::pmr::get_default_resource();
}

} // namespace kestrio::Platform
