#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include <cstdint>
#include <vector>

namespace kestrio::LocatorCapture {

namespace {

// `ancestors` holds the roles from the root down to the parent, so a child's list is one push away;
// each locator gets them nearest first.
void visit(const ElementNode& node, std::int64_t siblingIndex, std::vector<std::string>& ancestors,
           std::unordered_map<std::string, Locator>& out) {
    out.insert_or_assign(node.ref(), Locator{node.role(), node.identifier(), node.title(), siblingIndex,
                                             std::vector<std::string>(ancestors.rbegin(), ancestors.rend())});
    if (node.children().empty()) {
        return;
    }
    ancestors.push_back(node.role());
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
        visit(child, index, ancestors, out);
    }
    ancestors.pop_back();
}

} // namespace

std::unordered_map<std::string, Locator> all(const ElementNode& root) {
    std::unordered_map<std::string, Locator> out;
    std::vector<std::string> ancestors;
    visit(root, 0, ancestors, out);
    return out;
}

} // namespace kestrio::LocatorCapture
