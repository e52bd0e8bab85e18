#include "AXKit/ControlWalker.h"

#include "AXKit/ElementLabel.h"
#include "AXKit/ElementRegistry.h"
#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/Control/RoleNames.h"
#include "KestrioMCPCore/Control/StateNames.h"
#include "Platform/AXNames.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory_resource>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrio::ControlWalker {

namespace {

namespace AXAttribute = Platform::AXAttribute;
namespace AXRole = Platform::AXRole;

constexpr std::array<std::string_view, 4> collectionRoles = {AXRole::table, AXRole::outline, AXRole::grid,
                                                             AXRole::list};

constexpr std::string_view collapseLabel = "collapse";
constexpr std::string_view discloseLabel = "disclose";
constexpr std::string_view editableState = "editable";

using Index = std::size_t;

// One reached element while the walk runs: what the walk still needs of it, and its node. The tree
// is built in place: a node is drafted straight into its parent's child list, which is reserved for
// every child before the first is added, so nodes never move while the walk holds them.
struct Build {
    Build(AXElement element, ControlNode& node) : element(std::move(element)), node(&node) {}

    AXElement element;
    ControlNode* node;
    bool isCollection = false;
    std::vector<AXElement> childElements;
    bool childrenSlotPresent = false;
    bool childrenUnanswered = false;
};

struct ChildrenToWalk {
    // Rows or cells read for a collection; otherwise the walk goes through `elements` below.
    std::vector<AXElement> read;
    HiddenCount hidden;
    // The children to walk: `read`, or a list the Build holds (builds never move, so it stays valid).
    const std::vector<AXElement>* elements = &read;

    static ChildrenToWalk owned(std::vector<AXElement> read, HiddenCount hidden) {
        ChildrenToWalk walk(hidden);
        walk.read = std::move(read);
        return walk;
    }
    static ChildrenToWalk held(const std::vector<AXElement>& elements, HiddenCount hidden) {
        ChildrenToWalk walk(hidden);
        walk.elements = &elements;
        return walk;
    }
    ChildrenToWalk(ChildrenToWalk&& other) noexcept
        : read(std::move(other.read)), hidden(other.hidden),
          elements(other.elements == &other.read ? &read : other.elements) {}
    ChildrenToWalk(const ChildrenToWalk&) = delete;
    ChildrenToWalk& operator=(const ChildrenToWalk&) = delete;
    ChildrenToWalk& operator=(ChildrenToWalk&&) = delete;

private:
    explicit ChildrenToWalk(HiddenCount hidden) : hidden(hidden) {}
};

bool hasDisclosureTriangle(const std::vector<AXElement>& children, const Platform::Deadline& deadline) {
    return std::any_of(children.begin(), children.end(), [&deadline](const AXElement& child) {
        const ElementTimeout timeout(child, deadline);
        return child.stringAttribute(AXAttribute::role) == AXRole::disclosureTriangle;
    });
}

bool isRow(std::string_view role, const std::optional<std::string>& subrole) {
    return role == AXRole::row || role == AXRole::outlineRow || subrole == AXRole::outlineRow;
}

// Tells which of the elements that answered nothing are windows: those their app lists among its
// windows. The list is read once per walk, and only when an element other than the app falls silent.
class SilentWindows {
public:
    SilentWindows(std::optional<AXElement> app, const Platform::Deadline& deadline)
        : app_(std::move(app)), deadline_(deadline) {}

    bool lists(const AXElement& element) {
        if (!app_ || element == *app_) {
            return false;
        }
        if (!windows_) {
            const ElementTimeout timeout(*app_, deadline_);
            windows_ = app_->windows();
        }
        return std::find(windows_->begin(), windows_->end(), element) != windows_->end();
    }

private:
    std::optional<AXElement> app_;
    const Platform::Deadline& deadline_;
    std::optional<std::vector<AXElement>> windows_;
};

// Fills `node` (every field but the children and the hidden count) from one element, its reads bound
// by the walk's deadline.
Build draft(const AXElement& element, ControlNode& node, ElementRegistry& registry,
            const std::optional<ElementRegistry::Owner>& owner, SilentWindows& silentWindows,
            const Platform::Deadline& deadline) {
    const ElementTimeout timeout(element, deadline);
    AXElement::SnapshotAttributes record = element.snapshotAttributes(&timeout);

    Build build(element, node);
    const std::string_view role = record.role ? std::string_view(*record.role)
                                  : record.unanswered && silentWindows.lists(element) ? AXRole::window
                                                                                      : AXRole::unknown;
    const std::optional<std::string_view> subrole =
        record.subrole ? std::optional<std::string_view>(*record.subrole) : std::nullopt;
    node.type = RoleNames::humanize(role, subrole);
    node.role = RoleNames::humanizeBaseRole(role);
    node.label = elementLabel(record);
    // A control whose value is a number shows it only as a number; a range goes only with a number.
    if (record.numericValue) {
        node.numericValue = record.numericValue;
        node.minValue = record.minValue;
        node.maxValue = record.maxValue;
    } else {
        node.textValue = std::move(record.value);
    }

    // An element that answered nothing would only run every further read into its timeout.
    if (!record.unanswered) {
        node.actions = ElementRegistry::displayActions(element);
        if (isRow(role, record.subrole) && record.isDisclosing &&
            (element.isDisclosingSettable() || hasDisclosureTriangle(record.children, deadline))) {
            node.actions.emplace_back(*record.isDisclosing ? collapseLabel : discloseLabel);
        }

        node.states = StateNames::render(element.booleanAttributes());
        if (node.textValue && element.isValueSettable()) {
            node.states.emplace_back(editableState);
        }
    }

    node.ref = owner ? registry.handle(element, *owner) : registry.handle(element, std::nullopt);

    build.isCollection = isCollectionRole(role);
    if (build.isCollection) {
        node.rowCount = record.rowCount;
        node.columnCount = record.columnCount;
        node.columnTitles = std::move(record.columnTitles);
    }
    node.identifier = std::move(record.identifier);
    node.valueDescription = std::move(record.valueDescription);
    node.url = std::move(record.url);
    node.placeholder = std::move(record.placeholder);
    node.disclosureLevel = record.disclosureLevel;
    build.childElements = std::move(record.children);
    build.childrenSlotPresent = record.childrenSlotPresent;
    build.childrenUnanswered = record.childrenUnanswered;
    return build;
}

// Visible entries first, then selected ones that are not visible; nothing when both give nothing.
std::optional<std::vector<AXElement>>
visibleSelectedUnion(std::optional<std::vector<AXElement>> visible,
                     const std::optional<std::vector<AXElement>>& selected) {
    std::vector<AXElement> all = visible ? std::move(*visible) : std::vector<AXElement>{};
    if (selected) {
        all.insert(all.end(), selected->begin(), selected->end());
    }
    std::vector<AXElement> unique;
    unique.reserve(all.size());
    std::unordered_set<AXElement> seen;
    for (AXElement& element : all) {
        if (seen.insert(element).second) {
            unique.push_back(std::move(element));
        }
    }
    return unique.empty() ? std::nullopt : std::optional(std::move(unique));
}

std::optional<ChildrenToWalk> collectionChildren(const Build& build, const Platform::Deadline& deadline) {
    const AXElement& element = build.element;
    const std::optional<std::int64_t>& rowCount = build.node->rowCount;
    const ElementTimeout timeout(element, deadline);
    if (auto rows = visibleSelectedUnion(element.visibleRows(), element.selectedRows())) {
        const HiddenCount hidden =
            rowCount ? HiddenCount::ofDifference(*rowCount, static_cast<std::int64_t>(rows->size()))
                     : HiddenCount::unknown();
        return ChildrenToWalk::owned(std::move(*rows), hidden);
    }
    if (auto cells = visibleSelectedUnion(element.visibleCells(), element.selectedCells())) {
        return ChildrenToWalk::owned(std::move(*cells), HiddenCount::unknown());
    }
    if (rowCount) {
        return ChildrenToWalk::owned({}, HiddenCount::ofDifference(*rowCount, 0));
    }
    return std::nullopt;
}

// Every child but the windows whose title is not the filter; a child whose role cannot be read is kept.
std::vector<AXElement> filteredWindows(const std::vector<AXElement>& children,
                                       const std::string& windowFilter, const Platform::Deadline& deadline) {
    std::vector<AXElement> kept;
    kept.reserve(children.size());
    for (const AXElement& child : children) {
        const ElementTimeout timeout(child, deadline);
        if (child.stringAttribute(AXAttribute::role) != AXRole::window ||
            child.stringAttribute(AXAttribute::title) == windowFilter) {
            kept.push_back(child);
        }
    }
    return kept;
}

ChildrenToWalk childrenToWalk(const Build& build, bool isRoot, const std::optional<std::string>& windowFilter,
                              const Platform::Deadline& deadline) {
    if (build.isCollection) {
        if (auto collection = collectionChildren(build, deadline)) {
            return std::move(*collection);
        }
    }
    // Children the element did not answer for are there to retry, not absent.
    if (build.childrenUnanswered) {
        return ChildrenToWalk::owned({}, HiddenCount::unknown());
    }
    if (windowFilter && isRoot) {
        return ChildrenToWalk::owned(filteredWindows(build.childElements, *windowFilter, deadline),
                                     HiddenCount::none());
    }
    return ChildrenToWalk::held(build.childElements, HiddenCount::none());
}

// A drafted node the walk did not expand shows its raw child count.
HiddenCount unexpandedHidden(const Build& build) {
    if (!build.childElements.empty()) {
        return HiddenCount::known(static_cast<std::int64_t>(build.childElements.size()));
    }
    return build.childrenSlotPresent ? HiddenCount::none() : HiddenCount::unknown();
}

} // namespace

bool isCollectionRole(std::string_view role) {
    return std::find(collectionRoles.begin(), collectionRoles.end(), role) != collectionRoles.end();
}

ControlNode build(const AXElement& root, ElementRegistry& registry, std::optional<std::int32_t> pid,
                  const Platform::Deadline& deadline, const std::optional<std::string>& windowFilter) {
    // The walk's own bookkeeping lives in one arena, released at once when the walk returns. Builds
    // stay where they are put (a deque), so a child list can be read in place while the queue grows.
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    std::pmr::deque<Build> queue(&arena);
    std::pmr::unordered_set<AXElement> visited(&arena);

    // The process start time stamped on every reference is read once for the whole walk.
    const std::optional<ElementRegistry::Owner> owner =
        pid ? std::optional(registry.owner(*pid)) : std::nullopt;
    SilentWindows silentWindows(
        pid ? std::optional(AXElement::application(root.accessibility(), *pid)) : std::nullopt, deadline);
    ControlNode tree;
    queue.push_back(draft(root, tree, registry, owner, silentWindows, deadline));
    visited.insert(root);

    Index next = 0;
    while (next < queue.size()) {
        if (deadline.expired()) {
            break;
        }
        const Index current = next++;
        const ChildrenToWalk walk = childrenToWalk(queue[current], current == 0, windowFilter, deadline);
        const std::vector<AXElement>& children = *walk.elements;
        ControlNode& parent = *queue[current].node;
        parent.hidden = walk.hidden;
        parent.children.reserve(children.size());
        for (Index position = 0; position < children.size(); ++position) {
            if (deadline.expired()) {
                const auto left =
                    std::count_if(children.begin() + static_cast<std::ptrdiff_t>(position), children.end(),
                                  [&visited](const AXElement& child) { return !visited.count(child); });
                parent.hidden = parent.hidden.adding(static_cast<std::int64_t>(left));
                break;
            }
            const AXElement& child = children[position];
            if (!visited.insert(child).second) {
                continue;
            }
            queue.push_back(
                draft(child, parent.children.emplace_back(), registry, owner, silentWindows, deadline));
        }
    }
    for (Index index = next; index < queue.size(); ++index) {
        if (queue[index].node->hidden.isNone()) {
            queue[index].node->hidden = unexpandedHidden(queue[index]);
        }
    }
    return tree;
}

} // namespace kestrio::ControlWalker
