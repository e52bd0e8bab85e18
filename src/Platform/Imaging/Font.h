#pragma once

#include "Platform/Image.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrio::Platform {

// One typeface read from a font file with FreeType, drawn at any pixel size. FreeType's faces are not
// shared between threads, so a font serves one call at a time: concurrent use is safe but serialised.
class Font {
public:
    // The sans-serif face the simulated desktop draws with.
    static constexpr const char* dejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Nothing when the file cannot be read as a font.
    static std::shared_ptr<const Font> load(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The extent of one line of text in whole pixels: how far it advances from its start, and how far
    // its glyphs reach above and below the baseline (both zero or positive).
    struct Extent {
        int width = 0;
        int ascent = 0;
        int descent = 0;
        bool operator==(const Extent&) const = default;
    };
    Extent measure(std::string_view text, double pixelSize) const;

    // A box of pixels drawing may change; `right` and `bottom` exclusive.
    struct Bounds {
        long left = 0;
        long top = 0;
        long right = 0;
        long bottom = 0;
    };

    // Blends one line of text into the image, anti-aliased, its baseline's left end at (x, baselineY) in
    // pixels; whatever falls outside the image or the clip box is left alone. Line breaks and other
    // control characters draw nothing. Ill-formed UTF-8 draws the replacement character. Answers the
    // line's extent, as `measure` does.
    Extent draw(Image& image, std::string_view text, int x, int baselineY, double pixelSize, Color color,
                Bounds clip) const;

private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face);

    std::unique_ptr<Face> face_;
    mutable std::mutex mutex_;
};

} // namespace kestrio::Platform
