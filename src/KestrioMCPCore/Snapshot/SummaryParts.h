#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include <cstdint>
#include <string>
#include <string_view>

// The pieces of an element's summary shared by the summary line, the outline's folded line and the
// diff's frame text.
namespace kestrio::SummaryParts {

// Between width and height in a size, and before a folded line's child count.
inline constexpr std::string_view multiplicationSign = "\u00D7";

// "[" width "×" height "]".
std::string sizeText(std::int64_t width, std::int64_t height);

// ref, role, subrole, "title" and [w×h], those that apply, joined by single spaces. The size is that
// of the standardized frame, left out when either side is not a finite number.
std::string head(const ElementNode& node);

bool hasText(const std::optional<std::string>& text);

} // namespace kestrio::SummaryParts
