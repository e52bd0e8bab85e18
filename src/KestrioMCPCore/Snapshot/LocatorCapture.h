#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "KestrioMCPCore/Snapshot/Locator.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace kestrio::LocatorCapture {

// A locator for every reference of a snapshot; a reference met twice keeps the locator of the
// occurrence visited last in pre-order.
std::unordered_map<std::string, Locator> all(const ElementNode& root);

// The same locators, each written over the slot `slotFor` gives for its reference (none: skipped).
// Slots are overwritten field by field, so a slot that held a locator of the same shape keeps its texts'
// storage: re-snapshotting an unchanged app allocates only one shared ancestor role per parent.
void captureInto(const ElementNode& root, const std::function<Locator*(const std::string& ref)>& slotFor);

} // namespace kestrio::LocatorCapture
