/*
 * Draws rectangles and text on a Canvas and reads the resulting RGBA pixels back to check
 * clipping, blending and text measurement. Each test builds its own Canvas from a size, a
 * background colour and one shared font, loaded once from a fixed path. pixelAt indexes the
 * image's byte buffer by row stride and four bytes per pixel, and inkBox finds the bounds of
 * everything that differs from the background, so clip limits and text extents can be compared
 * with what was actually inked.
 */
#include "Platform/Imaging/Canvas.h"

#include <gtest/gtest.h>

#include <climits>

namespace kestrio::Platform {
namespace {

constexpr Color white{255, 255, 255, 255};
constexpr Color black{0, 0, 0, 255};

// The function-local static loads the font once and shares it across every test in the process.
const std::shared_ptr<const Font>& font() {
    static const auto loaded = Font::load(Font::dejaVuSansPath);
    return loaded;
}

// The row starts at y times stride, which may exceed width times four, then each pixel takes four
// bytes in red, green, blue, alpha order.
Color pixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p =
        &image.rgba[static_cast<std::size_t>(y) * image.stride() + static_cast<std::size_t>(x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The box around every pixel that differs from the background; empty (right <= left) when none does.
struct InkBox {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};
// Right and bottom are one past the last inked pixel, so a single pixel at (3,4) gives the box 3,4
// to 4,5.
InkBox inkBox(const Image& image, Color background) {
    InkBox box;
    for (int y = 0; y < static_cast<int>(image.height); ++y) {
        for (int x = 0; x < static_cast<int>(image.width); ++x) {
            if (pixelAt(image, x, y) != background) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

TEST(Canvas, FillsAreClippedToThePicture) {
    Canvas canvas(10, 6, white, font());
    // The rectangle spans x from -5 to 2 and y from -5 to 1, so only the 3 by 2 corner at the
    // origin is painted: (2,1) is black, while (3,1) and (2,2) stay white.
    canvas.fillRect(-5, -5, 8, 7, black);           // top-left corner only
    // Adding INT_MAX to 8 would overflow an int; the fill must still paint only (8..9, 4..5).
    canvas.fillRect(8, 4, INT_MAX, INT_MAX, black); // bottom-right corner, no overflow
    canvas.fillRect(INT_MIN, 0, 1, 1, black);       // entirely outside
    canvas.fillRect(5, 1, -3, 2, black);            // negative size draws nothing
    const Image& image = canvas.image();
    EXPECT_EQ(pixelAt(image, 2, 1), black);
    EXPECT_EQ(pixelAt(image, 3, 1), white);
    EXPECT_EQ(pixelAt(image, 2, 2), white);
    EXPECT_EQ(pixelAt(image, 9, 5), black);
    EXPECT_EQ(pixelAt(image, 7, 5), white);
    EXPECT_EQ(pixelAt(image, 5, 1), white);
}

TEST(Canvas, TranslucentColoursBlendOverWhatIsThere) {
    Canvas canvas(2, 1, {0, 0, 255, 255}, font());
    // Half-opaque red over blue: red 255 times 128/255 gives 128, and blue 255 times 127/255 gives
    // 127.
    canvas.fillRect(0, 0, 1, 1, {255, 0, 0, 128});
    EXPECT_EQ(pixelAt(canvas.image(), 0, 0), (Color{128, 0, 127, 255}));

    Canvas clear(1, 1, {0, 0, 0, 0}, font());
    // Over a fully transparent pixel the source colour is kept as it is, alpha included.
    clear.fillRect(0, 0, 1, 1, {255, 0, 0, 128});
    EXPECT_EQ(pixelAt(clear.image(), 0, 0), (Color{255, 0, 0, 128}));
}

TEST(Canvas, DrawingStaysInsideTheClipBoxUntilItIsLifted) {
    Canvas canvas(40, 30, white, font());
    // The clip is 12 by 8 at (10,5), so the ink box is exactly 10..22 by 5..13 even though the
    // fill covers the whole canvas.
    canvas.clipTo(10, 5, 12, 8);
    canvas.fillRect(0, 0, 40, 30, black);
    canvas.drawText("Wide text", 0, 25, 20, black);
    const InkBox clipped = inkBox(canvas.image(), white);
    EXPECT_EQ(clipped.left, 10);
    EXPECT_EQ(clipped.top, 5);
    EXPECT_EQ(clipped.right, 22);
    EXPECT_EQ(clipped.bottom, 13);

    // Intersected with the picture, the clip is just 0..5 on each axis, so (4,4) is painted and
    // (5,5) is not; nearly opaque black over opaque white stays at alpha 255.
    canvas.clipTo(-100, -100, 105, 105); // within the picture only
    canvas.fillRect(0, 0, 40, 30, {0, 0, 0, 254});
    EXPECT_EQ(pixelAt(canvas.image(), 4, 4).alpha, 255);
    EXPECT_EQ(pixelAt(canvas.image(), 5, 5), white);
    canvas.clipToPicture();
    canvas.fillRect(39, 29, 1, 1, black);
    EXPECT_EQ(pixelAt(canvas.image(), 39, 29), black);
}

TEST(Canvas, TextInksWithinItsMeasuredExtentAroundTheBaseline) {
    Canvas canvas(300, 80, white, font());
    const auto extent = canvas.measureText("Kestrio 42", 24);
    EXPECT_GT(extent.width, 100);
    EXPECT_GT(extent.ascent, 15);
    EXPECT_GE(extent.descent, 0);
    // drawText returns the same extent that measureText gives for the same text and size.
    EXPECT_EQ(canvas.drawText("Kestrio 42", 20, 50, 24, black), extent);
    const InkBox box = inkBox(canvas.image(), white);
    EXPECT_GE(box.left, 20);
    // One or two pixels of slack allow for antialiased edges that reach just past the measured
    // extent.
    EXPECT_LE(box.right, 20 + extent.width + 2);
    EXPECT_GE(box.top, 50 - extent.ascent - 1);
    EXPECT_LE(box.bottom, 50 + extent.descent + 1);
    EXPECT_EQ(pixelAt(canvas.image(), 5, 5), white);
}

TEST(Canvas, MeasuringFollowsTheSizeAndIgnoresControlCharacters) {
    Canvas canvas(1, 1, white, font());
    EXPECT_EQ(canvas.measureText("", 20), Font::Extent{});
    EXPECT_EQ(canvas.measureText("abc", 0), Font::Extent{});
    EXPECT_LT(canvas.measureText("Display", 12).width, canvas.measureText("Display", 24).width);
    // Newline and tab add no width, so the text measures the same as "abc".
    EXPECT_EQ(canvas.measureText("a\nb\tc", 16).width, canvas.measureText("abc", 16).width);
    EXPECT_GT(canvas.measureText("\xff", 16).width, 0); // the replacement character has a glyph
}

TEST(Canvas, TextPartlyOrWhollyOutsideIsClipped) {
    Canvas canvas(40, 20, white, font());
    for (const auto& [x, y] :
         {std::pair{-30, 10}, {30, 10}, {5, -5}, {5, 40}, {INT_MAX - 10, 5}, {INT_MIN + 10, 5}}) {
        canvas.drawText("Clipped", x, y, 18, black);
    }
    // An absurd size or a far-off origin must not grow or reallocate the image; the buffer stays
    // width times height times four bytes.
    canvas.drawText("Huge", 0, 20, 1e9, black);
    EXPECT_EQ(canvas.image().rgba.size(), 40u * 20u * 4u);
}

TEST(Font, AFileThatIsNoFontLoadsAsNothing) {
    EXPECT_EQ(Font::load("/nonexistent/font.ttf"), nullptr);
    // A readable file that holds no font data loads as null, the same as a missing file.
    EXPECT_EQ(Font::load("/etc/hostname"), nullptr);
    EXPECT_NE(font(), nullptr);
}

} // namespace
} // namespace kestrio::Platform
