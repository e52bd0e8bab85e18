#pragma once

#include "KestrioMCPCore/Control/HiddenCount.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kestrio {

struct ControlNode;

// The children of a control node: a std::vector of nodes whose copying, comparison and destruction
// go node by node with their own bookkeeping instead of one nested call per level, so a tree as deep
// as an app cares to nest is copied, compared and freed on any thread's stack.
class ControlNodeList : public std::vector<ControlNode> {
public:
    using std::vector<ControlNode>::vector;
    ControlNodeList() = default;
    ControlNodeList(std::vector<ControlNode>&& nodes) noexcept;
    ControlNodeList(const ControlNodeList& other);
    ControlNodeList(ControlNodeList&& other) noexcept = default;
    ControlNodeList& operator=(const ControlNodeList& other);
    ControlNodeList& operator=(ControlNodeList&& other) noexcept = default;
    ~ControlNodeList();

    friend bool operator==(const ControlNodeList& a, const ControlNodeList& b);
};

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
    ControlNodeList children{};

    // Every field but the children, in declaration order (a new field belongs here too, in its
    // place), so a node can be copied or compared without descending into its subtree.
    auto ownFields() const {
        return std::tie(ref, type, role, label, identifier, textValue, numericValue, minValue, maxValue,
                        valueDescription, url, placeholder, states, actions, disclosureLevel, rowCount,
                        columnCount, columnTitles, hidden);
    }

    // A copy with other children; every other field (hidden included) stays as it was.
    ControlNode withChildren(std::vector<ControlNode> newChildren) const;

    // All twenty fields; doubles compare numerically, so a node holding a NaN equals nothing.
    friend bool operator==(const ControlNode&, const ControlNode&) = default;
};

// Lets a tree copy stand in a node of its own instead of copying one: it sees each node of the source
// in pre-order, and what it answers takes that node's place (nothing below the node is then copied).
using ControlNodeSubstitute = std::function<std::optional<ControlNode>(const ControlNode& original)>;

// Copies `from` into the empty `into` node by node without recursion, each node's subtree in
// pre-order, with the substitute (when given) deciding first about each node.
void copyControlNodes(const std::vector<ControlNode>& from, std::vector<ControlNode>& into,
                      const ControlNodeSubstitute& substitute = {});

} // namespace kestrio
