#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// Operations over a whole control tree. Each walks with a stack of its own rather than one call per
// level, so a tree as deep as an app cares to nest costs no thread stack.
namespace kestrio::ControlTree {

// The first node with that reference in pre-order, or null. The pointer is into `root`.
const ControlNode* find(std::string_view ref, const ControlNode& root);
const ControlNode* find(std::string_view ref, const ControlNode&& root) = delete;

// A copy of the tree in which the substitute decides first about every node, the root included (see
// ControlNodeSubstitute).
ControlNode copyReplacing(const ControlNode& root, const ControlNodeSubstitute& substitute);

// The tree with every node of that reference (not only the first) replaced by `replacement`.
ControlNode replacingSubtree(std::string_view ref, const ControlNode& root, const ControlNode& replacement);

// Child reference to parent reference for every node but the root; when a reference occurs twice, the
// entry written last in pre-order wins.
std::unordered_map<std::string, std::string> parentLinks(const ControlNode& root);

// How many nodes the tree holds, the root included.
std::size_t nodeCount(const ControlNode& root);

} // namespace kestrio::ControlTree
