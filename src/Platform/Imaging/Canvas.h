#pragma once

#include "Platform/Image.h"
#include "Platform/Imaging/Font.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string_view>

namespace kestrio::Platform {

// An RGBA picture to draw on in whole pixels, origin at the top left: filled rectangles and lines of
// text, blended over what is there (source over). Drawing stays inside the picture and the clip box
// (the whole picture until one is set), so any rectangle or position is safe. One thread at a time.
class Canvas {
public:
    // The picture's pixels come from `memory`.
    Canvas(std::uint32_t width, std::uint32_t height, Color background, std::shared_ptr<const Font> font,
           std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    // Limits what the drawing calls change to this box (within the picture), until the next call.
    void clipTo(int x, int y, int width, int height);
    void clipToPicture();

    void fillRect(int x, int y, int width, int height, Color color);
    // One line of text with its baseline's left end at (x, baselineY), `pixelSize` pixels per em; its
    // extent, as measureText answers it.
    Font::Extent drawText(std::string_view text, int x, int baselineY, double pixelSize, Color color);
    Font::Extent measureText(std::string_view text, double pixelSize) const;

    const Image& image() const { return image_; }
    Image takeImage() { return std::move(image_); }

private:
    Image image_;
    std::shared_ptr<const Font> font_;
    Font::Bounds clip_;
};

} // namespace kestrio::Platform
