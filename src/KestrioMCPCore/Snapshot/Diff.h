#pragma once

#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include <string>
#include <unordered_map>
#include <vector>

// Compares two raw snapshots taken with the same reference issuer, element by element.
namespace kestrio::Diff {

// Every node of a snapshot under its own reference, stored whole (children included; copies are shared).
using FlatSnapshot = std::unordered_map<std::string, ElementNode>;

// Pre-order; a reference met twice keeps the node visited last.
FlatSnapshot flatten(const ElementNode& root);

// Takes into `newMap` what a snapshot could not read below each of `unreadRefs` (elements that did not
// answer for their children), as `oldMap` holds it: the element's old node when `newMap` lacks it,
// else its new node with its old children; and every old node below it that `newMap` lacks. Compared
// with `oldMap`, none of that is then removed or changed, and it is still found below its parent the
// next time the result is compared with.
void carryUnread(const FlatSnapshot& oldMap, FlatSnapshot& newMap,
                 const std::vector<std::string>& unreadRefs);

// Added and removed references and changed ones, each in plain text order of the references. Pass
// `suppressRemovals` for a snapshot cut short, so elements the walk never reached are not called gone.
ElementDiff compute(const FlatSnapshot& oldMap, const FlatSnapshot& newMap, bool suppressRemovals);

// Both trees flattened, removals reported.
ElementDiff compute(const ElementNode& oldRoot, const ElementNode& newRoot);

} // namespace kestrio::Diff
