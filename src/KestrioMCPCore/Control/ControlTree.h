#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// Operations over a whole control tree.
namespace kestrio::ControlTree {

// The first node with that reference in pre-order, or null. The pointer is into `root`.
const ControlNode* find(std::string_view ref, const ControlNode& root);
const ControlNode* find(std::string_view ref, const ControlNode&& root) = delete;

// The tree with every node of that reference (not only the first) replaced by `replacement`.
ControlNode replacingSubtree(std::string_view ref, const ControlNode& root, const ControlNode& replacement);

// Child reference to parent reference for every node but the root; when a reference occurs twice, the
// entry written last in pre-order wins.
std::unordered_map<std::string, std::string> parentLinks(const ControlNode& root);

// How many nodes the tree holds, the root included. Walks without recursion, so a chain as deep as an app
// can report costs no stack.
std::size_t nodeCount(const ControlNode& root);

} // namespace kestrio::ControlTree
