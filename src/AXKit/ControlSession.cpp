#include "AXKit/ControlSession.h"

#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"

#include <utility>
#include <vector>

namespace kestrio::ControlSession {

ControlNode incrementalExpand(const ControlNode& node, ElementRegistry& registry,
                              const Platform::Deadline& deadline) {
    if (node.hidden.isNone()) {
        if (node.children.empty()) {
            return node;
        }
        std::vector<ControlNode> children;
        children.reserve(node.children.size());
        for (const ControlNode& child : node.children) {
            children.push_back(incrementalExpand(child, registry, deadline));
        }
        return node.withChildren(std::move(children));
    }
    if (deadline.expired()) {
        return node;
    }
    const std::optional<AXElement> element = registry.element(node.ref);
    if (!element || !element->isAlive()) {
        return node;
    }
    // The registry knows the element, so the fresh walk gives the node its old reference back.
    return ControlWalker::build(*element, registry, element->pid(), deadline, std::nullopt);
}

} // namespace kestrio::ControlSession
