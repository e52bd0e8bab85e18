#pragma once

#include "KestrioMCPCore/Control/HiddenCount.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// One element of an app's control tree as the agent sees it: its reference, humanized type, texts,
// value and range, states, action labels, table shape and the children that are loaded. A plain value:
// copied, never shared. Aggregate initialisation takes the twenty fields in this order; every field
// has a default, so designated initialisers may name only those that apply.
struct ControlNode {
    std::string ref{};
    // RoleNames::humanize of the role and subrole.
    std::string type{};
    // RoleNames::humanizeBaseRole of the role alone.
    std::optional<std::string> role{};
    std::optional<std::string> label{};
    std::optional<std::string> identifier{};
    std::optional<std::string> textValue{};
    std::optional<double> numericValue{};
    std::optional<double> minValue{};
    std::optional<double> maxValue{};
    std::optional<std::string> valueDescription{};
    std::optional<std::string> url{};
    std::optional<std::string> placeholder{};
    // Sorted state words (StateNames::render) plus any the walker adds.
    std::vector<std::string> states{};
    // Action labels (ActionVocab::displayLabel).
    std::vector<std::string> actions{};
    // Outline depth of a row; the renderer indents by it.
    std::optional<std::int64_t> disclosureLevel{};
    std::optional<std::int64_t> rowCount{};
    std::optional<std::int64_t> columnCount{};
    std::optional<std::vector<std::string>> columnTitles{};
    HiddenCount hidden{};
    std::vector<ControlNode> children{};

    // A copy with other children; every other field (hidden included) stays as it was.
    ControlNode withChildren(std::vector<ControlNode> newChildren) const;

    // All twenty fields; doubles compare numerically, so a node holding a NaN equals nothing.
    friend bool operator==(const ControlNode&, const ControlNode&) = default;
};

} // namespace kestrio
