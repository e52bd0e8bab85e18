#pragma once

#include "AXKit/AXElement.h"
#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "Platform/Deadline.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Two ways of reading a live subtree: a raw snapshot (one ElementNode per element, depth-first, to a
// depth limit and within a deadline) and a tree signature (one hash over roles, child counts and,
// for the change signature, values), cheap enough to poll.
//
// Deadlines are tested before each element (signatures) or each child (snapshots), and each read
// waits for the app what is left of the deadline, within ElementTimeout's bounds; running out of
// time is never an error: a snapshot says it was truncated, a signature is absent.
namespace kestrio::AXSnapshot {

struct BuildResult {
    ElementNode root;
    // Elements may be missing anywhere: the deadline stopped the walk somewhere, or the start element
    // did not answer (at all, or for its children above the depth limit). A depth limit never sets this.
    bool truncated = false;
    // The references of the elements that answered nothing: their nodes hold none of their
    // attributes, so they tell nothing about what changed.
    std::vector<std::string> unanswered{};
    // The references of the elements that did not answer for their children (those that answered
    // nothing included), at any depth: below them elements may be missing, elsewhere not.
    std::vector<std::string> unreadBelow{};
};

// Names one element of a snapshot; called once per element that becomes a node, before it is read.
using RefFor = std::function<std::string(const AXElement&)>;

// The start element has depth 0; an element reachable twice becomes one node, under the first parent
// met in depth-first order.
BuildResult build(const AXElement& start, std::int64_t maxDepth, const Platform::Deadline& deadline,
                  const RefFor& refFor);

// Roles and child counts of the first `maxNodes` elements in walk order; absent when the deadline
// came first. Comparable only with signatures of the same process run.
std::optional<std::int64_t> structuralSignature(const AXElement& start, std::int64_t maxDepth,
                                                std::int64_t maxNodes, const Platform::Deadline& deadline);
// The same, values included.
std::optional<std::int64_t> changeSignature(const AXElement& start, std::int64_t maxDepth,
                                            std::int64_t maxNodes, const Platform::Deadline& deadline);

} // namespace kestrio::AXSnapshot
