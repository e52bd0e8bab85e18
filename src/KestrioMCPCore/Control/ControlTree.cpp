/*
 * Walks a control tree without recursion to find a node by reference, count nodes and map each
 * child reference to its parent's, and copies a tree while letting a substitute replace whole
 * subtrees. One private pre-order walker drives the three read-only operations. Each operation
 * supplies a callback that returns false to stop the walk early.
 */
#include "KestrioMCPCore/Control/ControlTree.h"

#include <utility>
#include <vector>

namespace kestrio::ControlTree {

namespace {

// Calls `visit` with every node and its parent (none for the root) in pre-order, without recursion
// (children pushed last to first, so the first is visited next), until it answers false.
template <typename Visit> void visitPreOrder(const ControlNode& root, Visit visit) {
    // Each entry pairs a node with its parent, so the callback sees both without a second lookup.
    std::vector<std::pair<const ControlNode*, const ControlNode*>> pending{{&root, nullptr}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        if (!visit(*node, parent)) {
            return;
        }
        // Reverse order puts the first child on top of the stack, so siblings come out left to
        // right, as in recursive pre-order.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.emplace_back(&*child, node);
        }
    }
}

} // namespace

const ControlNode* find(std::string_view ref, const ControlNode& root) {
    const ControlNode* found = nullptr;
    visitPreOrder(root, [&](const ControlNode& node, const ControlNode*) {
        if (node.ref == ref) {
            found = &node;
        }
        // Answering false once a match is set ends the walk, so a later node with the same
        // reference never overwrites the first.
        return found == nullptr;
    });
    return found;
}

// The substitute is asked before any descent. When it returns a node, that node is returned whole
// and nothing below the original is consulted. Otherwise the root is copied with no children, and
// copyControlNodes fills them using the same substitute.
ControlNode copyReplacing(const ControlNode& root, const ControlNodeSubstitute& substitute) {
    if (std::optional<ControlNode> replacement = substitute(root)) {
        return std::move(*replacement);
    }
    ControlNode copy = root.withChildren({});
    copyControlNodes(root.children, copy.children, substitute);
    return copy;
}

ControlNode replacingSubtree(std::string_view ref, const ControlNode& root, const ControlNode& replacement) {
    // A match is returned before its children are visited, so a matching node inside a replaced
    // subtree is never reached.
    return copyReplacing(root, [&](const ControlNode& original) {
        return original.ref == ref ? std::optional(replacement) : std::nullopt;
    });
}

std::unordered_map<std::string, std::string> parentLinks(const ControlNode& root) {
    std::unordered_map<std::string, std::string> links;
    // Reserving the node count costs one extra full walk but avoids rehashing; the root adds no
    // entry.
    links.reserve(nodeCount(root));
    visitPreOrder(root, [&links](const ControlNode& node, const ControlNode* parent) {
        if (parent) {
            links.insert_or_assign(node.ref, parent->ref);
        }
        return true;
    });
    return links;
}

std::size_t nodeCount(const ControlNode& root) {
    std::size_t count = 0;
    visitPreOrder(root, [&count](const ControlNode&, const ControlNode*) {
        ++count;
        return true;
    });
    return count;
}

} // namespace kestrio::ControlTree
