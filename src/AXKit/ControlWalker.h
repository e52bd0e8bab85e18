#pragma once

#include "AXKit/AXElement.h"
#include "KestrioMCPCore/Control/ControlNode.h"
#include "Platform/Deadline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {
class ElementRegistry;
}

// Turns a live accessibility subtree into the agent's control tree: breadth-first, bounded by a
// deadline only, every reached element referenced through the registry. What the deadline leaves out
// is counted at the edge as hidden children; tables, outlines, grids and lists are walked by their
// visible and selected rows (or cells), the rest counted as hidden. An element that does not answer
// for its children has them hidden too (an unknown number, there to retry); one that answers nothing
// at all but that its app lists among its windows is shown as a window.
namespace kestrio::ControlWalker {

// Roles walked by rows or cells instead of all their children.
bool isCollectionRole(std::string_view role);

// The root's node with every descendant reached before `deadline` (tested before each dequeued node
// and before each child). The root itself is read even when the deadline has passed; every read waits
// for the app what is left of the deadline, within ElementTimeout's bounds. With `windowFilter`,
// windows directly under the root whose title differs (exactly, case included) are left out and not counted.
// Never fails.
ControlNode build(const AXElement& root, ElementRegistry& registry, std::optional<std::int32_t> pid,
                  const Platform::Deadline& deadline, const std::optional<std::string>& windowFilter);

} // namespace kestrio::ControlWalker
