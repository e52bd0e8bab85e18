#include "AXKit/ControlWalker.h"

#include "AXKit/ElementLabel.h"
#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Control/RoleNames.h"
#include "KestrioMCPCore/Control/StateNames.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrio::ControlWalker {

namespace {

constexpr float elementTimeoutSeconds = 1.0f;
constexpr float defaultTimeoutSeconds = 0.0f;

constexpr std::string_view unknownRole = "AXUnknown";
constexpr std::string_view windowRole = "AXWindow";
constexpr std::string_view rowRole = "AXRow";
constexpr std::string_view outlineRowRole = "AXOutlineRow";
constexpr std::string_view disclosureTriangleRole = "AXDisclosureTriangle";
constexpr std::string_view roleAttribute = "AXRole";
constexpr std::string_view titleAttribute = "AXTitle";

constexpr std::array<std::string_view, 4> collectionRoles = {"AXTable", "AXOutline", "AXGrid", "AXList"};

constexpr std::string_view collapseLabel = "collapse";
constexpr std::string_view discloseLabel = "disclose";
constexpr std::string_view editableState = "editable";

using Index = std::size_t;

// One reached element while the walk runs. Builds live in the walk's queue, which they never leave;
// children are positions in that queue, so a parent always comes before its children.
struct Build {
    explicit Build(AXElement element) : element(std::move(element)) {}

    AXElement element;
    std::string ref;
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> label;
    std::optional<std::string> identifier;
    std::optional<std::string> textValue;
    std::optional<double> numericValue;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<std::string> valueDescription;
    std::optional<std::string> url;
    std::optional<std::string> placeholder;
    std::vector<std::string> states;
    std::vector<std::string> actions;
    std::optional<std::int64_t> disclosureLevel;
    std::optional<std::int64_t> rowCount;
    std::optional<std::int64_t> columnCount;
    std::optional<std::vector<std::string>> columnTitles;
    std::vector<AXElement> childElements;
    bool childrenSlotPresent = false;
    std::vector<Index> children;
    HiddenCount hidden;
};

struct ChildrenToWalk {
    std::vector<AXElement> elements;
    HiddenCount hidden;
};

// Reads made on behalf of one element get the per-element timeout and leave the handle at the
// default afterwards, however they end.
class ElementTimeout {
public:
    explicit ElementTimeout(const AXElement& element) : element_(element) {
        element_.setMessagingTimeout(elementTimeoutSeconds);
    }
    ~ElementTimeout() { element_.setMessagingTimeout(defaultTimeoutSeconds); }
    ElementTimeout(const ElementTimeout&) = delete;
    ElementTimeout& operator=(const ElementTimeout&) = delete;

private:
    const AXElement& element_;
};

bool hasDisclosureTriangle(const std::vector<AXElement>& children) {
    return std::any_of(children.begin(), children.end(), [](const AXElement& child) {
        const ElementTimeout timeout(child);
        return child.stringAttribute(roleAttribute) == disclosureTriangleRole;
    });
}

bool isRow(const Build& node) {
    return node.role == rowRole || node.role == outlineRowRole || node.subrole == outlineRowRole;
}

Build draft(const AXElement& element, ElementRegistry& registry, std::optional<std::int32_t> pid) {
    const ElementTimeout timeout(element);
    AXElement::SnapshotAttributes record = element.snapshotAttributes();

    Build node(element);
    node.role = record.role ? std::move(*record.role) : std::string(unknownRole);
    node.subrole = std::move(record.subrole);
    node.label = elementLabel(record);
    // A control whose value is a number shows it only as a number; a range goes only with a number.
    if (record.numericValue) {
        node.numericValue = record.numericValue;
        node.minValue = record.minValue;
        node.maxValue = record.maxValue;
    } else {
        node.textValue = std::move(record.value);
    }

    node.actions = ElementRegistry::displayActions(element);
    if (isRow(node) && record.isDisclosing &&
        (element.isDisclosingSettable() || hasDisclosureTriangle(record.children))) {
        node.actions.emplace_back(*record.isDisclosing ? collapseLabel : discloseLabel);
    }

    node.states = StateNames::render(element.booleanAttributes());
    if (node.textValue && element.isValueSettable()) {
        node.states.emplace_back(editableState);
    }

    node.ref = registry.handle(element, pid);

    if (isCollectionRole(node.role)) {
        node.rowCount = record.rowCount;
        node.columnCount = record.columnCount;
        node.columnTitles = std::move(record.columnTitles);
    }
    node.identifier = std::move(record.identifier);
    node.valueDescription = std::move(record.valueDescription);
    node.url = std::move(record.url);
    node.placeholder = std::move(record.placeholder);
    node.disclosureLevel = record.disclosureLevel;
    node.childElements = std::move(record.children);
    node.childrenSlotPresent = record.childrenSlotPresent;
    return node;
}

// Visible entries first, then selected ones that are not visible; nothing when both give nothing.
std::optional<std::vector<AXElement>> visibleSelectedUnion(std::optional<std::vector<AXElement>> visible,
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

std::optional<ChildrenToWalk> collectionChildren(const Build& node) {
    const ElementTimeout timeout(node.element);
    if (auto rows = visibleSelectedUnion(node.element.visibleRows(), node.element.selectedRows())) {
        const HiddenCount hidden = node.rowCount
                                       ? HiddenCount::ofDifference(*node.rowCount, static_cast<std::int64_t>(rows->size()))
                                       : HiddenCount::unknown();
        return ChildrenToWalk{std::move(*rows), hidden};
    }
    if (auto cells = visibleSelectedUnion(node.element.visibleCells(), node.element.selectedCells())) {
        return ChildrenToWalk{std::move(*cells), HiddenCount::unknown()};
    }
    if (node.rowCount) {
        return ChildrenToWalk{{}, HiddenCount::ofDifference(*node.rowCount, 0)};
    }
    return std::nullopt;
}

// Every child but the windows whose title is not the filter; a child whose role cannot be read is kept.
std::vector<AXElement> filteredWindows(const std::vector<AXElement>& children, const std::string& windowFilter) {
    std::vector<AXElement> kept;
    kept.reserve(children.size());
    for (const AXElement& child : children) {
        const ElementTimeout timeout(child);
        if (child.stringAttribute(roleAttribute) != windowRole ||
            child.stringAttribute(titleAttribute) == windowFilter) {
            kept.push_back(child);
        }
    }
    return kept;
}

ChildrenToWalk childrenToWalk(const Build& node, bool isRoot, const std::optional<std::string>& windowFilter) {
    if (isCollectionRole(node.role)) {
        if (auto collection = collectionChildren(node)) {
            return std::move(*collection);
        }
    }
    if (windowFilter && isRoot) {
        return {filteredWindows(node.childElements, *windowFilter), HiddenCount::none()};
    }
    return {node.childElements, HiddenCount::none()};
}

// A drafted node the walk did not expand shows its raw child count.
HiddenCount unexpandedHidden(const Build& node) {
    if (!node.childElements.empty()) {
        return HiddenCount::known(static_cast<std::int64_t>(node.childElements.size()));
    }
    return node.childrenSlotPresent ? HiddenCount::none() : HiddenCount::unknown();
}

ControlNode frozen(Build& node, std::vector<ControlNode> children) {
    return ControlNode{
        .ref = std::move(node.ref),
        .type = RoleNames::humanize(node.role, node.subrole ? std::optional<std::string_view>(*node.subrole)
                                                            : std::nullopt),
        .role = RoleNames::humanizeBaseRole(node.role),
        .label = std::move(node.label),
        .identifier = std::move(node.identifier),
        .textValue = std::move(node.textValue),
        .numericValue = node.numericValue,
        .minValue = node.minValue,
        .maxValue = node.maxValue,
        .valueDescription = std::move(node.valueDescription),
        .url = std::move(node.url),
        .placeholder = std::move(node.placeholder),
        .states = std::move(node.states),
        .actions = std::move(node.actions),
        .disclosureLevel = node.disclosureLevel,
        .rowCount = node.rowCount,
        .columnCount = node.columnCount,
        .columnTitles = std::move(node.columnTitles),
        .hidden = node.hidden,
        .children = std::move(children),
    };
}

// Children always sit after their parent in the queue, so freezing from the back finds every child
// already frozen: no recursion, however deep the app nests.
ControlNode freeze(std::vector<Build>& queue) {
    std::vector<ControlNode> done(queue.size());
    for (Index index = queue.size(); index-- > 0;) {
        Build& node = queue[index];
        std::vector<ControlNode> children;
        children.reserve(node.children.size());
        for (const Index child : node.children) {
            children.push_back(std::move(done[child]));
        }
        done[index] = frozen(node, std::move(children));
    }
    return std::move(done.front());
}

} // namespace

bool isCollectionRole(std::string_view role) {
    return std::find(collectionRoles.begin(), collectionRoles.end(), role) != collectionRoles.end();
}

ControlNode build(const AXElement& root, ElementRegistry& registry, std::optional<std::int32_t> pid, double deadline,
                  const std::optional<std::string>& windowFilter) {
    const Platform::Clock& clock = *registry.services().clock;
    const auto timeIsUp = [&clock, deadline] { return clock.monotonicNow() >= deadline; };

    std::vector<Build> queue;
    queue.push_back(draft(root, registry, pid));
    std::unordered_set<AXElement> visited{root};

    Index next = 0;
    while (next < queue.size()) {
        if (timeIsUp()) {
            break;
        }
        const Index current = next++;
        ChildrenToWalk walk = childrenToWalk(queue[current], current == 0, windowFilter);
        queue[current].hidden = walk.hidden;
        for (Index position = 0; position < walk.elements.size(); ++position) {
            if (timeIsUp()) {
                const auto left = std::count_if(walk.elements.begin() + static_cast<std::ptrdiff_t>(position),
                                                walk.elements.end(),
                                                [&visited](const AXElement& child) { return !visited.count(child); });
                queue[current].hidden = queue[current].hidden.adding(static_cast<std::int64_t>(left));
                break;
            }
            const AXElement& child = walk.elements[position];
            if (!visited.insert(child).second) {
                continue;
            }
            Build drafted = draft(child, registry, pid);
            queue[current].children.push_back(queue.size());
            queue.push_back(std::move(drafted));
        }
    }
    for (Index index = next; index < queue.size(); ++index) {
        if (queue[index].hidden.isNone()) {
            queue[index].hidden = unexpandedHidden(queue[index]);
        }
    }
    return freeze(queue);
}

} // namespace kestrio::ControlWalker
