/*
 * Builds the leading part of an element's summary text, adding the subrole, the quoted and
 * length-limited title and the bracketed size only when each is present.
 */
#include "KestrioMCPCore/Snapshot/SummaryParts.h"

#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Snapshot/FrameGeometry.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

namespace kestrio::SummaryParts {

// An empty string counts as no text, so an empty subrole or title adds no stray space or empty
// quotes.
bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    std::string out = "[";
    out += std::to_string(width);
    out += multiplicationSign;
    out += std::to_string(height);
    out += ']';
    return out;
}

std::string head(const ElementNode& node) {
    std::string line = node.ref();
    line += ' ';
    line += node.role();
    if (hasText(node.subrole())) {
        line += ' ';
        line += *node.subrole();
    }
    if (hasText(node.title())) {
        line += " \"";
        line += TextDisplay::quoted(*node.title(), TextDisplay::labelLimit);
        line += '"';
    }
    if (node.frame()) {
        const Platform::Rect frame = FrameGeometry::standardized(*node.frame());
        // Both sides must convert; a frame with one side that toInt refuses shows no size at all.
        const auto width = UntrustedNumeric::toInt(frame.size.width);
        const auto height = UntrustedNumeric::toInt(frame.size.height);
        if (width && height) {
            line += ' ';
            line += sizeText(*width, *height);
        }
    }
    return line;
}

} // namespace kestrio::SummaryParts
