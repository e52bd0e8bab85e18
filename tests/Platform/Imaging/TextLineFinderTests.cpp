/*
 * Tests TextLineFinder::find on pictures drawn with Canvas. Shapes that are not text must yield no
 * region. Lines must come top to bottom, each region enclosing its drawn text. Keypad labels must
 * each become a region, in row order with a shared row height, and malformed pictures must yield
 * nothing. contains compares regions with inclusive edges on all four sides.
 */
#include "Platform/Imaging/Canvas.h"
#include "Platform/Imaging/TextLineFinder.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

using TextLineFinder::Region;

// Light grey paper with near-black ink gives the text a strong contrast.
constexpr Color paper{245, 245, 245, 255};
constexpr Color ink{20, 20, 20, 255};

Canvas blankCanvas(std::uint32_t width = 400, std::uint32_t height = 300) {
    return Canvas(width, height, paper, Font::load(Font::dejaVuSansPath));
}

bool contains(const Region& outer, const Region& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The cases are a blank canvas, a solid box, a 2 pixel frame, a 1 pixel rule across most of the
// width, and a rectangle only 20 levels darker than the paper. None of them may be taken for text.
TEST(TextLineFinder, ShapesThatAreNoTextGiveNoRegion) {
    struct Case {
        const char* name;
        void (*draw)(Canvas&);
    };
    const Case cases[] = {
        {"blank", [](Canvas&) {}},
        {"filled box",
         [](Canvas& c) {
             c.fillRect(50, 50, 200, 120, {40, 90, 200, 255});
         }},
        {"frame",
         [](Canvas& c) {
             c.fillRect(50, 50, 200, 2, ink);
             c.fillRect(50, 168, 200, 2, ink);
             c.fillRect(50, 50, 2, 120, ink);
             c.fillRect(248, 50, 2, 120, ink);
         }},
        {"rule", [](Canvas& c) { c.fillRect(20, 100, 360, 1, ink); }},
        {"soft edges",
         [](Canvas& c) {
             c.fillRect(20, 20, 300, 200, {225, 225, 225, 255});
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Canvas canvas = blankCanvas();
        test.draw(canvas);
        EXPECT_EQ(TextLineFinder::find(canvas.image()), std::vector<Region>{});
    }
}

TEST(TextLineFinder, LinesComeTopToBottomEachHoldingItsText) {
    Canvas canvas = blankCanvas();
    // The lower line is drawn first, so the order of the regions must come from their position,
    // not from the order of drawing.
    canvas.drawText("Second line, lower", 30, 150, 22, ink);
    canvas.drawText("First line", 60, 80, 22, ink);
    const auto first = canvas.measureText("First line", 22);
    const auto second = canvas.measureText("Second line, lower", 22);
    const auto regions = TextLineFinder::find(canvas.image());
    ASSERT_EQ(regions.size(), 2u);
    // The expected box spans from the baseline minus the ascent to the baseline plus the descent.
    // Its right edge lies two pixels inside the measured width, and the found region must enclose
    // it.
    EXPECT_TRUE(contains(regions[0], {60, 80 - first.ascent, 60 + first.width - 2, 80 + first.descent}));
    EXPECT_TRUE(contains(regions[1], {30, 150 - second.ascent, 30 + second.width - 2, 150 + second.descent}));
    EXPECT_LT(regions[0].bottom, regions[1].top);
}

// Keys on a keypad are apart, so each is a line of its own, read row by row; the gaps between dark
// keys form a lattice that is not text, and a small "-" is given the full height of its row.
TEST(TextLineFinder, KeypadLabelsAreReadRowByRowAtTheirRowsHeight) {
    for (const bool darkKeys : {false, true}) {
        SCOPED_TRACE(darkKeys);
        Canvas canvas = blankCanvas(220, 170);
        const char* labels[3][3] = {{"7", "8", "9"}, {"4", "5", "-"}, {"1", "2", "3"}};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The keys are 64 by 48 at steps of 66 and 50, leaving 2 pixel gaps between them.
                // Labels start at x=34+66*column on baseline 44+50*row.
                canvas.fillRect(10 + column * 66, 10 + row * 50, 64, 48,
                                darkKeys ? Color{70, 70, 70, 255} : Color{255, 255, 255, 255});
                canvas.drawText(labels[row][column], 34 + column * 66, 44 + row * 50, 24,
                                darkKeys ? Color{255, 255, 255, 255} : ink);
            }
        }
        const auto regions = TextLineFinder::find(canvas.image());
        ASSERT_EQ(regions.size(), 9u);
        // Indices 1, 2, 4, 5, 7 and 8 share a row with the region before them, so they have the
        // same top and lie further right. Indices 3 and 6 start a new row, with a different top
        // and a left edge that is not further right.
        for (std::size_t i = 1; i < regions.size(); ++i) {
            const bool sameRow = i % 3 != 0;
            EXPECT_EQ(sameRow, regions[i].top == regions[i - 1].top) << i;
            EXPECT_EQ(sameRow, regions[i].left > regions[i - 1].left) << i;
        }
        // Index 5 is the "-" in row 1, column 2, and index 4 is the "5" beside it.
        EXPECT_EQ(regions[5].height(), regions[4].height()); // the "-" beside the "5"
        for (const Region& region : regions) {
            // The keys are 64 pixels wide, so a region narrower than 60 cannot span two keys or a
            // key's whole face.
            EXPECT_LT(region.width(), 60);
        }
    }
}

TEST(TextLineFinder, MalformedPicturesGiveNoRegion) {
    Image image(10, 10);
    // A 10 by 10 picture needs 400 bytes, and 7 cannot hold it.
    image.rgba.resize(7);
    EXPECT_TRUE(TextLineFinder::find(image).empty());
    EXPECT_TRUE(TextLineFinder::find(Image()).empty());
}

} // namespace
} // namespace kestrio::Platform
