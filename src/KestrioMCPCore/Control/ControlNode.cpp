#include "KestrioMCPCore/Control/ControlNode.h"

#include <tuple>
#include <utility>

namespace kestrio {

namespace {

using Nodes = std::vector<ControlNode>;

// The plain vector inside a node's child list, whose own copy and move do nothing but shallow work.
Nodes& nodesOf(ControlNodeList& list) {
    return list;
}
const Nodes& nodesOf(const ControlNodeList& list) {
    return list;
}

// A node with every field of `original` but the children, each copied straight from the original's.
// Braces, not parentheses: aggregates take parenthesised arguments only from newer compilers on.
ControlNode withFieldsOf(const ControlNode& original) {
    return std::apply([](const auto&... fields) { return ControlNode{fields...}; }, original.ownFields());
}

} // namespace

void copyControlNodes(const Nodes& from, Nodes& into, const ControlNodeSubstitute& substitute) {
    struct Pending {
        const ControlNode* original;
        // Reserved for all of its list before the first copy goes in, so it never moves meanwhile.
        Nodes* list;
    };
    // Children are pushed last to first, so the first is copied next: pre-order.
    std::vector<Pending> pending;
    const auto schedule = [&pending](const Nodes& originals, Nodes& list) {
        list.reserve(originals.size());
        for (auto original = originals.rbegin(); original != originals.rend(); ++original) {
            pending.push_back({&*original, &list});
        }
    };
    schedule(from, into);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (substitute) {
            if (std::optional<ControlNode> replacement = substitute(*next.original)) {
                next.list->push_back(std::move(*replacement));
                continue;
            }
        }
        ControlNode& copy = next.list->emplace_back(withFieldsOf(*next.original));
        schedule(nodesOf(next.original->children), nodesOf(copy.children));
    }
}

ControlNodeList::ControlNodeList(std::vector<ControlNode>&& nodes) noexcept
    : std::vector<ControlNode>(std::move(nodes)) {}

ControlNodeList::ControlNodeList(const ControlNodeList& other) : std::vector<ControlNode>() {
    copyControlNodes(other, *this);
}

ControlNodeList& ControlNodeList::operator=(const ControlNodeList& other) {
    if (this != &other) {
        // Copied first: `other` may lie inside this list's own subtree.
        ControlNodeList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ControlNodeList::~ControlNodeList() {
    // Each list below is taken out of its node before the node goes, so no node is destroyed with
    // children of its own and no destructor waits on another one level down.
    std::vector<Nodes> doomed;
    const auto detachChildren = [&doomed](Nodes& nodes) {
        for (ControlNode& node : nodes) {
            if (!node.children.empty()) {
                doomed.push_back(std::move(nodesOf(node.children)));
            }
        }
    };
    detachChildren(*this);
    while (!doomed.empty()) {
        Nodes nodes = std::move(doomed.back());
        doomed.pop_back();
        detachChildren(nodes);
    }
}

bool operator==(const ControlNodeList& a, const ControlNodeList& b) {
    std::vector<std::pair<const Nodes*, const Nodes*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (left->size() != right->size()) {
            return false;
        }
        for (std::size_t index = 0; index < left->size(); ++index) {
            const ControlNode& x = (*left)[index];
            const ControlNode& y = (*right)[index];
            if (x.ownFields() != y.ownFields()) {
                return false;
            }
            pending.emplace_back(&nodesOf(x.children), &nodesOf(y.children));
        }
    }
    return true;
}

ControlNode ControlNode::withChildren(std::vector<ControlNode> newChildren) const {
    ControlNode copy = withFieldsOf(*this);
    copy.children = std::move(newChildren);
    return copy;
}

} // namespace kestrio
