#pragma once

#include "KestrioMCPCore/Snapshot/ChangedField.h"

#include <string>
#include <vector>

namespace kestrio {

// What changed between two snapshots: summary lines of the elements that appeared, references of those
// that went, and the watched properties that changed on the others.
struct ElementDiff {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<ChangedField> changed;

    bool isEmpty() const { return added.empty() && removed.empty() && changed.empty(); }

    friend bool operator==(const ElementDiff&, const ElementDiff&) = default;
};

} // namespace kestrio
