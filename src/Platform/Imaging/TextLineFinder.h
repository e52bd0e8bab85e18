#pragma once

#include "Platform/Image.h"

#include <vector>

// Where the lines of text lie in a picture of a screen. A document reader's page layout expects
// columns of prose and drops what a window is made of: lone labels, keypads, toolbars. This finder
// looks for glyph-like shapes of strong local contrast (dark on light and light on dark alike), chains
// them into lines, and gives each line the band of its row, so a lone "-" is read at text height.
namespace kestrio::Platform::TextLineFinder {

// A box in whole pixels; `right` and `bottom` are exclusive.
struct Region {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Region&) const = default;
};

// The boxes to read, each padded around its line and clipped to the picture, in reading order: rows
// from top to bottom, and from left to right within a row. Empty for a picture without text-like
// shapes (a plain fill, a frame, a rule).
std::vector<Region> find(const Image& image);

} // namespace kestrio::Platform::TextLineFinder
