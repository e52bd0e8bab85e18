#include "KestrioMCPCore/Control/ControlNode.h"

namespace kestrio {

ControlNode ControlNode::withChildren(std::vector<ControlNode> newChildren) const {
    ControlNode copy;
    copy.ref = ref;
    copy.type = type;
    copy.role = role;
    copy.label = label;
    copy.identifier = identifier;
    copy.textValue = textValue;
    copy.numericValue = numericValue;
    copy.minValue = minValue;
    copy.maxValue = maxValue;
    copy.valueDescription = valueDescription;
    copy.url = url;
    copy.placeholder = placeholder;
    copy.states = states;
    copy.actions = actions;
    copy.disclosureLevel = disclosureLevel;
    copy.rowCount = rowCount;
    copy.columnCount = columnCount;
    copy.columnTitles = columnTitles;
    copy.hidden = hidden;
    copy.children = std::move(newChildren);
    return copy;
}

} // namespace kestrio
