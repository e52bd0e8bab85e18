#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrio::LocatorCapture {

namespace {

using SlotFor = std::function<Locator*(const std::string& ref)>;

// Writes the locator of one node.
void write(const ElementNode& node, std::int64_t siblingIndex, const AncestorRoles& ancestors,
           const SlotFor& slotFor) {
    Locator* slot = slotFor(node.ref());
    if (!slot) {
        return;
    }
    slot->role = node.role();
    slot->identifier = node.identifier();
    slot->title = node.title();
    slot->siblingIndex = siblingIndex;
    slot->parentRoles = ancestors;
}

// A node whose children are being visited.
struct Parent {
    const ElementNode* node;
    // The roles above each of its children, shared by all of them.
    AncestorRoles childAncestors;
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
    // Pre-order over a stack of its own, so a tree of any depth is captured on any thread's stack.
    std::vector<Parent> parents;
    const auto visit = [&](const ElementNode& node, std::int64_t siblingIndex,
                           const AncestorRoles& ancestors) {
        write(node, siblingIndex, ancestors, slotFor);
        if (!node.children().empty()) {
            // Made before the push, which may move the stack `ancestors` lies in.
            AncestorRoles below(node.role(), ancestors);
            parents.push_back({&node, std::move(below)});
        }
    };
    visit(root, 0, AncestorRoles());
    while (!parents.empty()) {
        Parent& parent = parents.back();
        if (parent.nextChild == parent.node->children().size()) {
            parents.pop_back();
            continue;
        }
        const ElementNode& child = parent.node->children()[parent.nextChild++];
        visit(child, parent.siblingIndexOf(child.role()), parent.childAncestors);
    }
}

std::unordered_map<std::string, Locator> all(const ElementNode& root) {
    std::unordered_map<std::string, Locator> out;
    captureInto(root, [&out](const std::string& ref) { return &out[ref]; });
    return out;
}

} // namespace kestrio::LocatorCapture
