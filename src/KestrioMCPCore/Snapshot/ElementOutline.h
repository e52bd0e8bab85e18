#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include <string>

// A whole raw snapshot as indented text, one summary line per element, optionally folding containers
// that hold nothing to act on or read.
namespace kestrio::ElementOutline {

enum class Filter {
    // Fold a non-interactable container with nothing interactable below it into one line.
    interactable,
    // Every element.
    all,
};

// Two spaces per depth level; lines joined by line feeds, no trailing line feed.
std::string render(const ElementNode& root, Filter filter);

} // namespace kestrio::ElementOutline
