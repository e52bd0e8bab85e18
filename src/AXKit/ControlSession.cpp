#include "AXKit/ControlSession.h"

#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"
#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/Control/ControlTree.h"

namespace kestrio::ControlSession {

namespace {

// The node walked again when it has hidden children and its element can still be read in time;
// otherwise nothing, and the node stays as it was.
std::optional<ControlNode> expanded(const ControlNode& node, ElementRegistry& registry,
                                    const Platform::Deadline& deadline) {
    if (deadline.expired()) {
        return std::nullopt;
    }
    const std::optional<AXElement> element = registry.element(node.ref);
    if (!element) {
        return std::nullopt;
    }
    if (!isAliveBy(*element, deadline)) {
        return std::nullopt;
    }
    // An element that does not answer may have used up the time on that check.
    if (deadline.expired()) {
        return std::nullopt;
    }
    // The registry knows the element, so the fresh walk gives the node its old reference back.
    return ControlWalker::build(*element, registry, element->pid(), deadline, std::nullopt);
}

} // namespace

ControlNode incrementalExpand(const ControlNode& node, ElementRegistry& registry,
                              const Platform::Deadline& deadline) {
    // Nodes are taken in pre-order, so walks issue references and meet the deadline in tree order;
    // below a node with hidden children nothing is looked at, whether it was walked again or not.
    const auto expandedOrKept = [&](const ControlNode& original) -> std::optional<ControlNode> {
        if (original.hidden.isNone()) {
            return std::nullopt;
        }
        std::optional<ControlNode> walked = expanded(original, registry, deadline);
        return walked ? std::move(walked) : std::optional(original);
    };
    return ControlTree::copyReplacing(node, expandedOrKept);
}

} // namespace kestrio::ControlSession
