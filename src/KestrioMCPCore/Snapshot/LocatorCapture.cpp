#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrio::LocatorCapture {

namespace {

using SlotFor = std::function<Locator*(const std::string& ref)>;

// Writes the locator of one node; `ancestors` holds the roles from the root down to its parent, and the
// locator gets them nearest first.
void write(const ElementNode& node, std::int64_t siblingIndex,
           const std::vector<const std::string*>& ancestors, const SlotFor& slotFor) {
    Locator* slot = slotFor(node.ref());
    if (!slot) {
        return;
    }
    slot->role = node.role();
    slot->identifier = node.identifier();
    slot->title = node.title();
    slot->siblingIndex = siblingIndex;
    slot->parentRoles.resize(ancestors.size());
    for (std::size_t i = 0; i < ancestors.size(); ++i) {
        slot->parentRoles[i] = *ancestors[ancestors.size() - 1 - i];
    }
}

// A node whose children are being visited.
struct Parent {
    const ElementNode* node;
    std::size_t nextChild = 0;
    // Counts per role among this node's children only; siblings have few distinct roles, so a flat
    // list is enough.
    std::vector<std::pair<const std::string*, std::int64_t>> seen{};

    // How many earlier children share the role of the next one.
    std::int64_t siblingIndexOf(const std::string& role) {
        for (auto& [seenRole, count] : seen) {
            if (*seenRole == role) {
                return count++;
            }
        }
        seen.emplace_back(&role, 1);
        return 0;
    }
};

} // namespace

void captureInto(const ElementNode& root, const SlotFor& slotFor) {
    // Pre-order over a stack of its own, so a tree of any depth is captured on any thread's stack;
    // the ancestors' roles are one push away from each child's list.
    std::vector<const std::string*> ancestors;
    std::vector<Parent> parents;
    const auto visit = [&](const ElementNode& node, std::int64_t siblingIndex) {
        write(node, siblingIndex, ancestors, slotFor);
        if (!node.children().empty()) {
            ancestors.push_back(&node.role());
            parents.push_back({&node});
        }
    };
    visit(root, 0);
    while (!parents.empty()) {
        Parent& parent = parents.back();
        if (parent.nextChild == parent.node->children().size()) {
            ancestors.pop_back();
            parents.pop_back();
            continue;
        }
        const ElementNode& child = parent.node->children()[parent.nextChild++];
        visit(child, parent.siblingIndexOf(child.role()));
    }
}

std::unordered_map<std::string, Locator> all(const ElementNode& root) {
    std::unordered_map<std::string, Locator> out;
    captureInto(root, [&out](const std::string& ref) { return &out[ref]; });
    return out;
}

} // namespace kestrio::LocatorCapture
