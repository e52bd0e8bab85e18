#pragma once

#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include <string>
#include <unordered_map>

// Compares two raw snapshots taken with the same reference issuer, element by element.
namespace kestrio::Diff {

// Every node of a snapshot under its own reference, stored whole (children included; copies are shared).
using FlatSnapshot = std::unordered_map<std::string, ElementNode>;

// Pre-order; a reference met twice keeps the node visited last.
FlatSnapshot flatten(const ElementNode& root);

// Added and removed references and changed ones, each in plain text order of the references. Pass
// `suppressRemovals` for a snapshot cut short, so elements the walk never reached are not called gone.
ElementDiff compute(const FlatSnapshot& oldMap, const FlatSnapshot& newMap, bool suppressRemovals);

// Both trees flattened, removals reported.
ElementDiff compute(const ElementNode& oldRoot, const ElementNode& newRoot);

} // namespace kestrio::Diff
