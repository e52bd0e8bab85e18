#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"
#include "Platform/Deadline.h"

namespace kestrio {
class ElementRegistry;
}

namespace kestrio::ControlSession {

// The tree with every node that has hidden children walked again from its live element (a fresh walk
// that replaces the node and all below it), while the deadline has not passed. Nodes without hidden
// children keep their data and make no accessibility call; a node whose element is gone, unknown to the
// registry, or out of time stays as it was. The rest of the tree is copied without recursion, so a tree
// of any depth is expanded on any thread's stack.
ControlNode incrementalExpand(const ControlNode& node, ElementRegistry& registry,
                              const Platform::Deadline& deadline);

} // namespace kestrio::ControlSession
