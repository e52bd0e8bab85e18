#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"

#include <cstdint>
#include <optional>
#include <string>

// The hierarchy text the agent reads: one line per node, indented by depth, cut to line and character
// budgets with a footer saying what is shown, optionally after the legend that explains it all.
namespace kestrio::ControlRenderer {

inline constexpr std::int64_t defaultMaxLines = 1200;
inline constexpr std::int64_t defaultMaxChars = 40000;

// Budgets that are absent, zero or negative do not cut. The text has no trailing line feed.
std::string render(const ControlNode& root, bool includeLegend, std::optional<std::int64_t> maxLines,
                   std::optional<std::int64_t> maxChars);

// The 84-line legend, built once.
const std::string& legend();

} // namespace kestrio::ControlRenderer
