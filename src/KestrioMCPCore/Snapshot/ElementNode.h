#pragma once

#include "Platform/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// One element of a raw accessibility snapshot: raw role and subrole, a few texts, the frame, the action
// names, whether the value can be written, and the children read. An immutable value; copies share the
// fields (and with them the whole subtree), so a flattened snapshot that keeps every node with its
// children costs one pointer per node, not a copy of each subtree. Comparing and freeing go node by
// node with their own bookkeeping, so a tree of any depth needs no deep thread stack.
class ElementNode {
public:
    ElementNode(std::string ref, std::string role, std::optional<std::string> subrole,
                std::optional<std::string> identifier, std::optional<std::string> title,
                std::optional<std::string> value, std::optional<Platform::Rect> frame,
                std::vector<std::string> actions, bool settable, std::vector<ElementNode> children);
    ElementNode(const ElementNode&) = default;
    ElementNode(ElementNode&&) noexcept = default;
    ElementNode& operator=(const ElementNode& other);
    ElementNode& operator=(ElementNode&& other) noexcept;
    ~ElementNode() {
        if (fields_) {
            release();
        }
    }

    // "e" and a number from the registry, or "t" and a number during a re-find.
    const std::string& ref() const { return fields_->ref; }
    const std::string& role() const { return fields_->role; }
    const std::optional<std::string>& subrole() const { return fields_->subrole; }
    const std::optional<std::string>& identifier() const { return fields_->identifier; }
    const std::optional<std::string>& title() const { return fields_->title; }
    const std::optional<std::string>& value() const { return fields_->value; }
    const std::optional<Platform::Rect>& frame() const { return fields_->frame; }
    const std::vector<std::string>& actions() const { return fields_->actions; }
    bool settable() const { return fields_->settable; }
    const std::vector<ElementNode>& children() const { return fields_->children; }

    // Something to act on (an action, a settable value) or to read (a non-empty title or value).
    bool isInteractable() const;

    // ref, role, subrole, "title", [w×h], (actions), (settable), value:"…" — the parts that apply.
    std::string summaryLine() const;

    // All ten fields; frames compare as rectangles (see FrameGeometry::sameFrame), children in order.
    friend bool operator==(const ElementNode& a, const ElementNode& b);

private:
    struct Fields {
        std::string ref;
        std::string role;
        std::optional<std::string> subrole;
        std::optional<std::string> identifier;
        std::optional<std::string> title;
        std::optional<std::string> value;
        std::optional<Platform::Rect> frame;
        std::vector<std::string> actions;
        bool settable = false;
        std::vector<ElementNode> children;
    };

    // Lets go of the fields; when this node was their last holder, the subtree is freed level by level.
    void release() noexcept;

    // Never written once made: shared by every copy. Not const only so that the last holder can take
    // the children out before the fields go (see release).
    std::shared_ptr<Fields> fields_;
};

} // namespace kestrio
