#include "KestrioMCPCore/Snapshot/ElementOutline.h"

#include "KestrioMCPCore/Snapshot/SummaryParts.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrio::ElementOutline {

namespace {

constexpr std::string_view collapsedSuffix = " children\u2026";

// Reference to "has an interactable strict descendant".
using Memo = std::unordered_map<std::string, bool>;

bool markDescendants(const ElementNode& node, Memo& memo) {
    bool answer = false;
    // Every child is visited even once the answer is known, so every node gets its entry.
    for (const ElementNode& child : node.children()) {
        const bool below = markDescendants(child, memo);
        answer = answer || child.isInteractable() || below;
    }
    // A reference met twice keeps true if either occurrence had something below it.
    bool& entry = memo[node.ref()];
    entry = entry || answer;
    return answer;
}

Memo computeDescendantInteractability(const ElementNode& root) {
    Memo memo;
    markDescendants(root, memo);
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

void emit(const ElementNode& node, std::size_t depth, Filter filter, const Memo& memo,
          std::vector<std::string>& lines) {
    std::string line(depth * 2, ' ');
    if (filter == Filter::interactable && !node.isInteractable() && !node.children().empty()) {
        const auto entry = memo.find(node.ref());
        if (entry == memo.end() || !entry->second) {
            line += summary(node, node.children().size());
            lines.push_back(std::move(line));
            return;
        }
    }
    line += summary(node, std::nullopt);
    lines.push_back(std::move(line));
    for (const ElementNode& child : node.children()) {
        emit(child, depth + 1, filter, memo, lines);
    }
}

} // namespace

std::string render(const ElementNode& root, Filter filter) {
    const Memo memo = filter == Filter::interactable ? computeDescendantInteractability(root) : Memo{};
    std::vector<std::string> lines;
    emit(root, 0, filter, memo, lines);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        out += lines[i];
    }
    return out;
}

} // namespace kestrio::ElementOutline
