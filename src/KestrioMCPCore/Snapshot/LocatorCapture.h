#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "KestrioMCPCore/Snapshot/Locator.h"

#include <string>
#include <unordered_map>

namespace kestrio::LocatorCapture {

// A locator for every reference of a snapshot; a reference met twice keeps the locator of the
// occurrence visited last in pre-order.
std::unordered_map<std::string, Locator> all(const ElementNode& root);

} // namespace kestrio::LocatorCapture
