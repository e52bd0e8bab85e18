#include "KestrioMCPCore/Control/ControlTree.h"

namespace kestrio::ControlTree {

namespace {

void linkChildren(const ControlNode& node, std::unordered_map<std::string, std::string>& links) {
    for (const ControlNode& child : node.children) {
        links.insert_or_assign(child.ref, node.ref);
        linkChildren(child, links);
    }
}

} // namespace

const ControlNode* find(std::string_view ref, const ControlNode& root) {
    if (root.ref == ref) {
        return &root;
    }
    for (const ControlNode& child : root.children) {
        if (const ControlNode* hit = find(ref, child)) {
            return hit;
        }
    }
    return nullptr;
}

ControlNode replacingSubtree(std::string_view ref, const ControlNode& root, const ControlNode& replacement) {
    if (root.ref == ref) {
        return replacement;
    }
    if (root.children.empty()) {
        return root;
    }
    std::vector<ControlNode> children;
    children.reserve(root.children.size());
    for (const ControlNode& child : root.children) {
        children.push_back(replacingSubtree(ref, child, replacement));
    }
    return root.withChildren(std::move(children));
}

std::unordered_map<std::string, std::string> parentLinks(const ControlNode& root) {
    std::unordered_map<std::string, std::string> links;
    links.reserve(nodeCount(root));
    linkChildren(root, links);
    return links;
}

std::size_t nodeCount(const ControlNode& root) {
    std::size_t count = 0;
    std::vector<const ControlNode*> pending{&root};
    while (!pending.empty()) {
        const ControlNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const ControlNode& child : node->children) {
            pending.push_back(&child);
        }
    }
    return count;
}

} // namespace kestrio::ControlTree
