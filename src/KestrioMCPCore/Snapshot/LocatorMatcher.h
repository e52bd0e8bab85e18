#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "KestrioMCPCore/Snapshot/Locator.h"
#include "KestrioMCPCore/Snapshot/LocatorMatch.h"

namespace kestrio::LocatorMatcher {

// Looks for the remembered element in a new snapshot, in stages: same role and identifier, then same
// role, title, ancestors and sibling index, then same role and title. The first stage that finds
// anything decides.
LocatorMatch resolve(const Locator& locator, const ElementNode& root);

} // namespace kestrio::LocatorMatcher
