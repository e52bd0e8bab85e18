#include "Platform/Imaging/TextLineFinder.h"

#include "Platform/Imaging/Blend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>

namespace kestrio::Platform::TextLineFinder {

namespace {

// A pixel is part of a shape's outline when the brightness within its 3x3 neighbourhood spans at least
// this much (of 255): text in any readable colour passes, the soft edges of controls and fills do not.
constexpr int contrastThreshold = 48;
// Glyph-like shapes: outline boxes between these heights (pixels).
constexpr int minGlyphHeight = 4;
constexpr int maxGlyphHeight = 300;
// A rule: flat and long.
constexpr int maxRuleHeight = 6;
constexpr int minRuleLengthPerHeight = 10;
// A frame (the edge of a control, a fill or a border): a box of some size whose outline lies almost
// wholly along the box's own sides, where a glyph's touches them only here and there.
constexpr int minFrameSide = 24;
constexpr int frameBand = 4;
constexpr double minFrameBorderShare = 0.9;
// A container (the gaps between the keys of a keypad, a grid): a box of some size around the middles of
// at least this many other shapes. A glyph holds none, "%" two.
constexpr std::size_t minContainedShapes = 3;
// Shapes join a line when they overlap vertically by half the smaller height and the gap between them
// is at most this many line heights (wider gaps part the keys of a keypad, the columns of a table).
constexpr double maxGapPerHeight = 1.2;
// A row's band reaches this fraction of its height beyond the tallest line that defines it.
constexpr double bandMarginPerHeight = 0.25;
// Padding around a line's box, in line heights: the reader wants a little blank around the glyphs.
constexpr int paddingDivisor = 3;
constexpr int minPadding = 2;

struct Shape {
    Region box;
    std::int64_t outlinePixels = 0;
    // Outline pixels within frameBand of the box's sides.
    std::int64_t borderPixels = 0;

    void unite(const Shape& other) {
        box.left = std::min(box.left, other.box.left);
        box.top = std::min(box.top, other.box.top);
        box.right = std::max(box.right, other.box.right);
        box.bottom = std::max(box.bottom, other.box.bottom);
        outlinePixels += other.outlinePixels;
        borderPixels += other.borderPixels;
    }
};

// One byte per pixel of the picture, from the memory its pixels came from: as large as a quarter of the
// picture, made and dropped at every recognition.
using Plane = std::pmr::vector<std::uint8_t>;

// Brightness of each pixel as it shows over white.
Plane luminance(const Image& image) {
    Plane out(static_cast<std::size_t>(image.width) * image.height, image.rgba.get_allocator());
    const std::uint8_t* pixel = image.rgba.data();
    for (std::uint8_t& value : out) {
        value = Blend::brightnessOnWhite(pixel);
        pixel += 4;
    }
    return out;
}

// 1 where the 3x3 neighbourhood's brightness spans at least the threshold: rows first, then columns.
Plane outlineMask(const Plane& gray, int width, int height) {
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    Plane rowMax(gray.size(), gray.get_allocator());
    Plane rowMin(gray.size(), gray.get_allocator());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int from = std::max(x - 1, 0);
            const int to = std::min(x + 1, width - 1);
            const auto [low, high] =
                std::minmax_element(gray.begin() + at(from, y), gray.begin() + at(to, y) + 1);
            rowMin[at(x, y)] = *low;
            rowMax[at(x, y)] = *high;
        }
    }
    Plane mask(gray.size(), gray.get_allocator());
    for (int y = 0; y < height; ++y) {
        const int from = std::max(y - 1, 0);
        const int to = std::min(y + 1, height - 1);
        for (int x = 0; x < width; ++x) {
            int high = 0;
            int low = 255;
            for (int row = from; row <= to; ++row) {
                high = std::max<int>(high, rowMax[at(x, row)]);
                low = std::min<int>(low, rowMin[at(x, row)]);
            }
            mask[at(x, y)] = high - low >= contrastThreshold ? 1 : 0;
        }
    }
    return mask;
}

struct Run {
    int y;
    int left;
    int right; // exclusive
    std::size_t label;
};

// Outline pixels of the run within frameBand of the box's sides.
std::int64_t borderPixelsOf(const Run& run, const Region& box) {
    if (run.y < box.top + frameBand || run.y >= box.bottom - frameBand) {
        return run.right - run.left;
    }
    const auto within = [&run](int from, int to) {
        return std::max(0, std::min(run.right, to) - std::max(run.left, from));
    };
    const int leftBandEnd = box.left + frameBand;
    const int rightBandStart = std::max(box.right - frameBand, leftBandEnd);
    return within(box.left, leftBandEnd) + within(rightBandStart, box.right);
}

// The 8-connected shapes of the mask, found run by run with a union-find over run labels.
std::vector<Shape> connectedShapes(const Plane& mask, int width, int height) {
    std::vector<std::size_t> parent;
    const auto root = [&parent](std::size_t label) {
        while (parent[label] != label) {
            parent[label] = parent[parent[label]];
            label = parent[label];
        }
        return label;
    };
    std::vector<Run> runs;
    std::size_t previousRow = 0; // index of the row above's first run in `runs`
    for (int y = 0; y < height; ++y) {
        const std::size_t currentRow = runs.size();
        std::size_t next = previousRow;
        const std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[x] != 0) {
                ++x;
            }
            // Runs of the row above, in order, that touch this one (diagonals included); the last of
            // them may touch the next run too, so the scan goes on from the first.
            while (next < currentRow && runs[next].right < start) {
                ++next;
            }
            std::optional<std::size_t> label;
            for (std::size_t k = next; k < currentRow && runs[k].left <= x; ++k) {
                const std::size_t other = root(runs[k].label);
                if (!label) {
                    label = other;
                } else if (other != *label) {
                    parent[other] = *label;
                }
            }
            if (!label) {
                label = parent.size();
                parent.push_back(*label);
            }
            runs.push_back({y, start, x, *label});
        }
        previousRow = currentRow;
    }
    std::vector<Shape> shapes;
    std::vector<std::size_t> slotOfRoot(parent.size(), SIZE_MAX);
    for (Run& run : runs) {
        run.label = root(run.label);
        std::size_t& slot = slotOfRoot[run.label];
        const Shape piece{{run.left, run.y, run.right, run.y + 1}, run.right - run.left, 0};
        if (slot == SIZE_MAX) {
            slot = shapes.size();
            shapes.push_back(piece);
        } else {
            shapes[slot].unite(piece);
        }
    }
    for (const Run& run : runs) {
        Shape& shape = shapes[slotOfRoot[run.label]];
        shape.borderPixels += borderPixelsOf(run, shape.box);
    }
    return shapes;
}

bool isGlyphLike(const Shape& shape) {
    const int width = shape.box.width();
    const int height = shape.box.height();
    if (height < minGlyphHeight || height > maxGlyphHeight) {
        return false;
    }
    if (height <= maxRuleHeight && width > minRuleLengthPerHeight * height) {
        return false;
    }
    const bool isFrame = width >= minFrameSide && height >= minFrameSide &&
                         static_cast<double>(shape.borderPixels) >=
                             minFrameBorderShare * static_cast<double>(shape.outlinePixels);
    return !isFrame;
}

// The glyph-like shapes without the containers among them.
std::vector<Shape> withoutContainers(std::vector<Shape> shapes) {
    const auto middleX = [](const Shape& shape) { return shape.box.left + shape.box.right; }; // doubled
    std::sort(shapes.begin(), shapes.end(),
              [&](const Shape& a, const Shape& b) { return middleX(a) < middleX(b); });
    std::vector<bool> isContainer(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Region& box = shapes[i].box;
        if (box.width() < minFrameSide || box.height() < minFrameSide) {
            continue;
        }
        const auto first = std::lower_bound(shapes.begin(), shapes.end(), 2 * box.left,
                                            [&](const Shape& shape, int x) { return middleX(shape) < x; });
        std::size_t contained = 0;
        for (auto other = first; other != shapes.end() && middleX(*other) < 2 * box.right; ++other) {
            const int middleY = other->box.top + other->box.bottom;
            if (&*other != &shapes[i] && middleY >= 2 * box.top && middleY < 2 * box.bottom) {
                ++contained;
            }
        }
        isContainer[i] = contained >= minContainedShapes;
    }
    std::vector<Shape> kept;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (!isContainer[i]) {
            kept.push_back(shapes[i]);
        }
    }
    return kept;
}

// Chains the shapes, taken from left to right, into lines: each joins the line it overlaps most
// vertically among those that end close enough before it.
std::vector<Shape> chainIntoLines(std::vector<Shape> glyphs) {
    // No shape can join a line that ends further back than the widest gap the tallest glyph allows.
    constexpr double reach = maxGapPerHeight * maxGlyphHeight;
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Shape& a, const Shape& b) { return a.box.left < b.box.left; });
    std::vector<Shape> finished;
    std::vector<Shape> open;
    for (const Shape& glyph : glyphs) {
        const auto closed = std::partition(open.begin(), open.end(), [&](const Shape& line) {
            return line.box.right + reach >= glyph.box.left;
        });
        finished.insert(finished.end(), closed, open.end());
        open.erase(closed, open.end());
        Shape* best = nullptr;
        int bestOverlap = 0;
        for (Shape& line : open) {
            const int overlap =
                std::min(line.box.bottom, glyph.box.bottom) - std::max(line.box.top, glyph.box.top);
            const int gap = glyph.box.left - line.box.right;
            if (2 * overlap < std::min(line.box.height(), glyph.box.height()) ||
                gap > maxGapPerHeight * std::max(line.box.height(), glyph.box.height()) ||
                overlap <= bestOverlap) {
                continue;
            }
            best = &line;
            bestOverlap = overlap;
        }
        if (best != nullptr) {
            best->unite(glyph);
        } else {
            open.push_back(glyph);
        }
    }
    finished.insert(finished.end(), open.begin(), open.end());
    return finished;
}

struct Row {
    int top;
    int bottom;
    std::vector<Region> lines;
};

// Rows are set by their tallest line; a shorter line belongs to the first row whose band holds its
// middle. Within a row, lines that overlap sideways (the two bars of "=") become one, and every line
// takes the row's full band.
std::vector<Row> rowsOf(std::vector<Shape> lines) {
    std::sort(lines.begin(), lines.end(),
              [](const Shape& a, const Shape& b) { return a.box.height() > b.box.height(); });
    std::vector<Row> rows;
    for (const Shape& line : lines) {
        const double middle = (line.box.top + line.box.bottom) / 2.0;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& candidate) {
            const double margin = bandMarginPerHeight * (candidate.bottom - candidate.top);
            return middle >= candidate.top - margin && middle <= candidate.bottom + margin;
        });
        if (row == rows.end()) {
            rows.push_back({line.box.top, line.box.bottom, {line.box}});
        } else {
            row->lines.push_back(line.box);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.top < b.top; });
    for (Row& row : rows) {
        std::sort(row.lines.begin(), row.lines.end(),
                  [](const Region& a, const Region& b) { return a.left < b.left; });
        std::vector<Region> merged;
        for (const Region& line : row.lines) {
            if (!merged.empty() && line.left < merged.back().right) {
                merged.back().right = std::max(merged.back().right, line.right);
                continue;
            }
            merged.push_back(line);
        }
        for (Region& line : merged) {
            line.top = std::min(line.top, row.top);
            line.bottom = std::max(line.bottom, row.bottom);
        }
        row.lines = std::move(merged);
    }
    return rows;
}

} // namespace

std::vector<Region> find(const Image& image) {
    if (!image.isWellFormed() || image.width > INT32_MAX || image.height > INT32_MAX) {
        return {};
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    std::vector<Shape> glyphs;
    for (Shape& shape : connectedShapes(outlineMask(luminance(image), width, height), width, height)) {
        if (isGlyphLike(shape)) {
            glyphs.push_back(shape);
        }
    }
    std::vector<Region> regions;
    for (const Row& row : rowsOf(chainIntoLines(withoutContainers(std::move(glyphs))))) {
        for (const Region& line : row.lines) {
            const int padding = std::max(minPadding, line.height() / paddingDivisor);
            regions.push_back({std::max(line.left - padding, 0), std::max(line.top - padding, 0),
                               std::min(line.right + padding, width),
                               std::min(line.bottom + padding, height)});
        }
    }
    return regions;
}

} // namespace kestrio::Platform::TextLineFinder
