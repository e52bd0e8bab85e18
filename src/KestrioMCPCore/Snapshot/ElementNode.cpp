#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Snapshot/FrameGeometry.h"
#include "KestrioMCPCore/Snapshot/SummaryParts.h"
#include "Text/Text.h"

#include <utility>

namespace kestrio {

namespace {

using SummaryParts::hasText;

// An action name on one line: runs of line breaks become one space, breaks at either end vanish.
// Nothing is trimmed or cut.
std::string singleLine(const std::string& text) {
    if (!Text::containsLineBreak(text)) {
        return text;
    }
    std::string out;
    for (const std::string_view piece : Text::splitAtLineBreaks(text)) {
        if (piece.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += piece;
    }
    return out;
}

} // namespace

ElementNode::ElementNode(std::string ref, std::string role, std::optional<std::string> subrole,
                         std::optional<std::string> identifier, std::optional<std::string> title,
                         std::optional<std::string> value, std::optional<Platform::Rect> frame,
                         std::vector<std::string> actions, bool settable, std::vector<ElementNode> children)
    : fields_(std::make_shared<Fields>(Fields{std::move(ref), std::move(role), std::move(subrole),
                                              std::move(identifier), std::move(title), std::move(value),
                                              frame, std::move(actions), settable, std::move(children)})) {}

bool ElementNode::isInteractable() const {
    return !actions().empty() || settable() || hasText(title()) || hasText(value());
}

std::string ElementNode::summaryLine() const {
    std::string line = SummaryParts::head(*this);
    if (!actions().empty()) {
        line += " (";
        for (std::size_t i = 0; i < actions().size(); ++i) {
            line += i == 0 ? "" : ",";
            line += singleLine(actions()[i]);
        }
        line += ')';
    }
    if (settable()) {
        line += " (settable)";
    }
    if (hasText(value())) {
        line += " value:\"";
        line += TextDisplay::quoted(*value(), TextDisplay::valueLimit);
        line += '"';
    }
    return line;
}

// The incoming fields are held before the old ones are let go: they may lie inside the old subtree.
ElementNode& ElementNode::operator=(const ElementNode& other) {
    std::shared_ptr<Fields> incoming = other.fields_;
    release();
    fields_ = std::move(incoming);
    return *this;
}

ElementNode& ElementNode::operator=(ElementNode&& other) noexcept {
    std::shared_ptr<Fields> incoming = std::move(other.fields_);
    release();
    fields_ = std::move(incoming);
    return *this;
}

void ElementNode::release() noexcept {
    // Only the last holder may take the children out; any other holder leaves them to that one.
    if (fields_.use_count() != 1 || fields_->children.empty()) {
        fields_.reset();
        return;
    }
    // Freed in the order a nested destruction would take (each child's subtree in turn, then the
    // node), with a stack of its own: every node is freed with its children already gone.
    struct Freeing {
        std::shared_ptr<Fields> fields;
        std::size_t nextChild = 0;
    };
    std::vector<Freeing> stack;
    stack.push_back({std::move(fields_)});
    while (!stack.empty()) {
        Freeing& top = stack.back();
        std::vector<ElementNode>& children = top.fields->children;
        if (top.nextChild == children.size()) {
            stack.pop_back();
            continue;
        }
        std::shared_ptr<Fields>& child = children[top.nextChild++].fields_;
        if (child.use_count() == 1 && !child->children.empty()) {
            stack.push_back({std::move(child)});
        } else {
            child.reset();
        }
    }
}

bool operator==(const ElementNode& a, const ElementNode& b) {
    std::vector<std::pair<const ElementNode*, const ElementNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->fields_ == y->fields_) {
            continue;
        }
        const bool same = x->ref() == y->ref() && x->role() == y->role() && x->subrole() == y->subrole() &&
                          x->identifier() == y->identifier() && x->title() == y->title() &&
                          x->value() == y->value() && FrameGeometry::sameFrame(x->frame(), y->frame()) &&
                          x->actions() == y->actions() && x->settable() == y->settable() &&
                          x->children().size() == y->children().size();
        if (!same) {
            return false;
        }
        for (std::size_t index = 0; index < x->children().size(); ++index) {
            pending.emplace_back(&x->children()[index], &y->children()[index]);
        }
    }
    return true;
}

} // namespace kestrio
