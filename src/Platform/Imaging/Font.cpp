/*
 * Wraps one FreeType library and face. `measure` and `draw` both set the size and then walk the
 * line through `layOut`, which decodes code points, skips control characters, adds kerning and
 * renders each glyph. `measure` only gathers how far the glyphs reach; `draw` also blends each
 * grey bitmap into the image inside the clip. The face's size and glyph slot change on every call,
 * which is why the mutex is held throughout each one.
 */
#include "Platform/Imaging/Font.h"

#include "Platform/Imaging/Blend.h"
#include "Text/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace kestrio::Platform {

namespace {

// FreeType's 26.6 fixed point: 64 units to a pixel.
constexpr double fixedPointUnit = 64.0;
// Sizes beyond any screen text, which would make FreeType allocate huge bitmaps.
constexpr double largestPixelSize = 4096.0;

// Rounds to the nearest pixel, halves away from zero: 100 becomes 2 (1.5625), and -32 becomes -1.
int pixelsFromFixed(FT_Pos value) {
    return static_cast<int>(std::lround(static_cast<double>(value) / fixedPointUnit));
}

// Widens the extent's reach above and below the baseline to the glyph's.
void reach(Font::Extent& extent, const FT_GlyphSlotRec& glyph) {
    extent.ascent = std::max(extent.ascent, glyph.bitmap_top);
    // A glyph that lies wholly below the baseline has a negative `bitmap_top`, so it leaves the
    // ascent at its starting 0.
    extent.descent = std::max(extent.descent, static_cast<int>(glyph.bitmap.rows) - glyph.bitmap_top);
}

} // namespace

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~Face() {
        // The face is released before the library that made it.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool setSize(double pixelSize) {
        // Written this way so that NaN is refused as well as zero and negative sizes.
        if (!(pixelSize > 0)) {
            return false;
        }
        const auto size = static_cast<FT_F26Dot6>(std::min(pixelSize, largestPixelSize) * fixedPointUnit);
        // At 72 dpi a point is a pixel. Very small sizes round to 0 in 26.6, so 0.001 would become
        // 0; the floor of 1 keeps the size valid.
        return FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(size, 1), 72, 72) == 0;
    }

    // Renders each drawable character of the line in turn and hands its bitmap to `visit` with the pen
    // position (in 26.6) where the character starts; answers the pen position after the last one.
    template <typename Visit> FT_Pos layOut(std::string_view text, Visit&& visit) {
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (const char32_t c : Text::codePoints(text)) {
            // A skipped character leaves `previous` alone, so the characters on either side of it
            // are still kerned as a pair.
            if (c < 0x20 || c == 0x7f) {
                continue;
            }
            const FT_UInt index = FT_Get_Char_Index(face, c);
            // Index 0 is the missing glyph, so it takes part in no kerning pair.
            if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kerning{};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0) {
                    pen += kerning.x;
                }
            }
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
                // A glyph that fails to load adds no advance and keeps the previous index.
                continue;
            }
            // The slot is overwritten by the next load, so `visit` must use it now.
            visit(*face->glyph, pen);
            pen += face->glyph->advance.x;
            previous = index;
        }
        return pen;
    }
};

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}

Font::~Font() = default;

std::shared_ptr<const Font> Font::load(const std::string& path) {
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
        return nullptr;
    }
    // On failure, the Face destructor frees the library that was already started.
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
        return nullptr;
    }
    // The constructor is private, so the font is made with `new`.
    return std::shared_ptr<const Font>(new Font(std::move(face)));
}

Font::Extent Font::measure(std::string_view text, double pixelSize) const {
    std::lock_guard lock(mutex_);
    if (!face_->setSize(pixelSize)) {
        return {};
    }
    Extent extent;
    const FT_Pos advance =
        face_->layOut(text, [&](const FT_GlyphSlotRec& glyph, FT_Pos) { reach(extent, glyph); });
    extent.width = pixelsFromFixed(advance);
    return extent;
}

Font::Extent Font::draw(Image& image, std::string_view text, int x, int baselineY, double pixelSize,
                        Color color, Bounds clip) const {
    std::lock_guard lock(mutex_);
    if (!face_->setSize(pixelSize)) {
        return {};
    }
    Extent extent;
    const long minX = std::max(0L, clip.left);
    const long minY = std::max(0L, clip.top);
    const long width = std::min(static_cast<long>(image.width), clip.right);
    const long height = std::min(static_cast<long>(image.height), clip.bottom);
    const FT_Pos advance = face_->layOut(text, [&](const FT_GlyphSlotRec& glyph, FT_Pos pen) {
        reach(extent, glyph);
        const FT_Bitmap& bitmap = glyph.bitmap;
        // Only 8-bit coverage bitmaps are blended. Other bitmaps still widen the extent.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            return;
        }
        // With x = 10, a pen of 640 (10 pixels) and a `bitmap_left` of 1, the glyph starts at
        // column 21.
        const long left = static_cast<long>(x) + pixelsFromFixed(pen) + glyph.bitmap_left;
        const long top = static_cast<long>(baselineY) - glyph.bitmap_top;
        // Rows above the clip are skipped: with a top of -3 and a clip from 0, drawing starts at
        // bitmap row 3.
        for (long row = std::max(0L, minY - top); row < static_cast<long>(bitmap.rows) && top + row < height;
             ++row) {
            const unsigned char* coverage = bitmap.buffer + row * bitmap.pitch;
            std::uint8_t* line = image.rgba.data() + static_cast<std::size_t>(top + row) * image.stride();
            for (long column = std::max(0L, minX - left);
                 column < static_cast<long>(bitmap.width) && left + column < width; ++column) {
                Blend::over(line + (left + column) * 4, color, coverage[column]);
            }
        }
    });
    extent.width = pixelsFromFixed(advance);
    return extent;
}

} // namespace kestrio::Platform
