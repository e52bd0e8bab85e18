#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include <cstdint>
#include <vector>

namespace kestrio::LocatorCapture {

namespace {

using SlotFor = std::function<Locator*(const std::string& ref)>;

// `ancestors` holds the roles from the root down to the parent, so a child's list is one push away;
// each locator gets them nearest first.
void visit(const ElementNode& node, std::int64_t siblingIndex, std::vector<const std::string*>& ancestors,
           const SlotFor& slotFor) {
    if (Locator* slot = slotFor(node.ref())) {
        slot->role = node.role();
        slot->identifier = node.identifier();
        slot->title = node.title();
        slot->siblingIndex = siblingIndex;
        slot->parentRoles.resize(ancestors.size());
        for (std::size_t i = 0; i < ancestors.size(); ++i) {
            slot->parentRoles[i] = *ancestors[ancestors.size() - 1 - i];
        }
    }
    if (node.children().empty()) {
        return;
    }
    ancestors.push_back(&node.role());
    // Counts per role among this node's children only; siblings have few distinct roles, so a flat list
    // is enough.
    std::vector<std::pair<const std::string*, std::int64_t>> seen;
    for (const ElementNode& child : node.children()) {
        std::int64_t index = 0;
        bool counted = false;
        for (auto& [role, count] : seen) {
            if (*role == child.role()) {
                index = count++;
                counted = true;
                break;
            }
        }
        if (!counted) {
            seen.emplace_back(&child.role(), 1);
        }
        visit(child, index, ancestors, slotFor);
    }
    ancestors.pop_back();
}

} // namespace

void captureInto(const ElementNode& root, const SlotFor& slotFor) {
    std::vector<const std::string*> ancestors;
    visit(root, 0, ancestors, slotFor);
}

std::unordered_map<std::string, Locator> all(const ElementNode& root) {
    std::unordered_map<std::string, Locator> out;
    captureInto(root, [&out](const std::string& ref) { return &out[ref]; });
    return out;
}

} // namespace kestrio::LocatorCapture
