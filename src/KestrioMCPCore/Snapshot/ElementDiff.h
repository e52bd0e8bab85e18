#pragma once

#include "KestrioMCPCore/Snapshot/ChangedField.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// What changed between two snapshots: summary lines of the elements that appeared, references of those
// that went, and the watched properties that changed on the others.
struct ElementDiff {
    std::vector<std::string> added{};
    std::vector<std::string> removed{};
    std::vector<ChangedField> changed{};
    // The references of the elements that did not answer for their children in the later snapshot:
    // what is below them was taken as the earlier one had it, so none of it shows as removed or changed.
    std::vector<std::string> unreadBelow{};

    // The most references unreadHint names; the rest are counted.
    static constexpr std::size_t namedUnreadMost = 10;

    // Whether anything was added, removed or changed; what went unread is no change.
    bool isEmpty() const { return added.empty() && removed.empty() && changed.empty(); }
    // What the agent is told of unreadBelow ("no answer for the children of e7, e9: …"); nothing when
    // everything was read.
    std::optional<std::string> unreadHint() const;

    friend bool operator==(const ElementDiff&, const ElementDiff&) = default;
};

} // namespace kestrio
