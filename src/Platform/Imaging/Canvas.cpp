/*
 * Holds an RGBA picture and a clip box, both in whole pixels. Rectangles are blended pixel by
 * pixel with `Blend::over`, and text goes to the shared font along with the current clip box. The
 * constructor paints the background and then clips to the whole picture, so every later call draws
 * only inside the picture and the box.
 */
#include "Platform/Imaging/Canvas.h"

#include "Platform/Imaging/Blend.h"

#include <algorithm>

namespace kestrio::Platform {

Canvas::Canvas(std::uint32_t width, std::uint32_t height, Color background, std::shared_ptr<const Font> font,
               std::pmr::memory_resource* memory)
    : image_(width, height, background, memory), font_(std::move(font)) {
    // A default `clip_` is all zeros, an empty box, so without this nothing would draw.
    clipToPicture();
}

void Canvas::clipToPicture() {
    clip_ = {0, 0, static_cast<long>(image_.width), static_cast<long>(image_.height)};
}

// The box is cut to the picture: on a 100 by 50 picture, clipTo(-5, 10, 20, 3) gives left 0, top
// 10, right 15, bottom 13. A negative size, or a box wholly outside the picture, leaves right at
// or below left, and then nothing draws.
void Canvas::clipTo(int x, int y, int width, int height) {
    // In 64 bits, so no sum of two ints can overflow.
    clip_ = {std::max<long>(x, 0), std::max<long>(y, 0),
             std::min<long>(static_cast<long>(x) + std::max(width, 0), image_.width),
             std::min<long>(static_cast<long>(y) + std::max(height, 0), image_.height)};
}

void Canvas::fillRect(int x, int y, int width, int height, Color color) {
    // In 64 bits, so no sum of two ints can overflow.
    const long left = std::max<long>(x, clip_.left);
    const long top = std::max<long>(y, clip_.top);
    // `clip_` already lies inside the picture, so cutting to it keeps every pixel address inside
    // `rgba`: fillRect(90, 0, 20, 5) on a picture 100 wide covers columns 90 to 99.
    const long right = std::min<long>(static_cast<long>(x) + std::max(width, 0), clip_.right);
    const long bottom = std::min<long>(static_cast<long>(y) + std::max(height, 0), clip_.bottom);
    for (long row = top; row < bottom; ++row) {
        std::uint8_t* pixel = image_.rgba.data() + static_cast<std::size_t>(row) * image_.stride() + left * 4;
        for (long column = left; column < right; ++column, pixel += 4) {
            Blend::over(pixel, color);
        }
    }
}

Font::Extent Canvas::drawText(std::string_view text, int x, int baselineY, double pixelSize, Color color) {
    // Without a font this draws nothing and answers an empty extent.
    return font_ ? font_->draw(image_, text, x, baselineY, pixelSize, color, clip_) : Font::Extent{};
}

Font::Extent Canvas::measureText(std::string_view text, double pixelSize) const {
    return font_ ? font_->measure(text, pixelSize) : Font::Extent{};
}

} // namespace kestrio::Platform
