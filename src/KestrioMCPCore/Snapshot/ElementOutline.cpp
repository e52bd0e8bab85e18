#include "KestrioMCPCore/Snapshot/ElementOutline.h"

#include "KestrioMCPCore/Snapshot/SummaryParts.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrio::ElementOutline {

namespace {

constexpr std::string_view collapsedSuffix = " children\u2026";

// Reference to "has an interactable strict descendant".
using Memo = std::unordered_map<std::string, bool>;

// Post-order over a stack of its own: a node's entry is written once all of its children are done.
Memo computeDescendantInteractability(const ElementNode& root) {
    struct Frame {
        const ElementNode* node;
        std::size_t nextChild = 0;
        bool interactableBelow = false;
    };
    Memo memo;
    std::vector<Frame> stack{{&root}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const std::vector<ElementNode>& children = top.node->children();
        // Every child is visited even once the answer is known, so every node gets its entry.
        if (top.nextChild < children.size()) {
            stack.push_back({&children[top.nextChild++]});
            continue;
        }
        const Frame done = top;
        stack.pop_back();
        // A reference met twice keeps true if either occurrence had something below it.
        bool& entry = memo[done.node->ref()];
        entry = entry || done.interactableBelow;
        if (!stack.empty()) {
            bool& parentBelow = stack.back().interactableBelow;
            parentBelow = parentBelow || done.node->isInteractable() || done.interactableBelow;
        }
    }
    return memo;
}

std::string summary(const ElementNode& node, std::optional<std::size_t> collapsedChildren) {
    if (!collapsedChildren) {
        return node.summaryLine();
    }
    std::string line = SummaryParts::head(node);
    line += ' ';
    line += SummaryParts::multiplicationSign;
    line += std::to_string(*collapsedChildren);
    line += collapsedSuffix;
    return line;
}

// One line per node in pre-order, over a stack of its own; a folded node's children get no lines.
std::vector<std::string> lines(const ElementNode& root, Filter filter, const Memo& memo) {
    std::vector<std::string> out;
    std::vector<std::pair<const ElementNode*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        std::string line(depth * 2, ' ');
        if (filter == Filter::interactable && !node->isInteractable() && !node->children().empty()) {
            const auto entry = memo.find(node->ref());
            if (entry == memo.end() || !entry->second) {
                line += summary(*node, node->children().size());
                out.push_back(std::move(line));
                continue;
            }
        }
        line += summary(*node, std::nullopt);
        out.push_back(std::move(line));
        const std::vector<ElementNode>& children = node->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(&*child, depth + 1);
        }
    }
    return out;
}

} // namespace

std::string render(const ElementNode& root, Filter filter) {
    const Memo memo = filter == Filter::interactable ? computeDescendantInteractability(root) : Memo{};
    const std::vector<std::string> all = lines(root, filter, memo);
    std::string out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        out += all[i];
    }
    return out;
}

} // namespace kestrio::ElementOutline
