#include "AXKit/ElementRegistry.h"

#include "AXKit/AXSnapshot.h"
#include "KestrioMCPCore/Control/ControlTree.h"
#include "KestrioMCPCore/Snapshot/LocatorCapture.h"
#include "Platform/AXNames.h"

#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace kestrio {

namespace {

constexpr double changesBudgetSeconds = 10.0;
constexpr std::array<std::string_view, 3> windowTypes = {"window", "dialog", "sheet"};

bool isWindowType(std::string_view type) {
    for (const std::string_view windowType : windowTypes) {
        if (type == windowType) {
            return true;
        }
    }
    return false;
}

void writeLinks(std::unordered_map<std::string, std::string>& parents,
                const std::unordered_map<std::string, std::string>& links) {
    for (const auto& [child, parent] : links) {
        parents.insert_or_assign(child, parent);
    }
}

} // namespace

// Drops the links below `oldTree` whose child is not linked in the new tree any more.
void ElementRegistry::removeStaleLinks(const ControlNode& oldTree,
                                       const std::unordered_map<std::string, std::string>& newLinks) {
    for (const auto& [child, parent] : ControlTree::parentLinks(oldTree)) {
        if (!newLinks.contains(child)) {
            controlParents_.erase(child);
        }
    }
}

void ElementRegistry::storeControlTree(ControlNode tree, std::int32_t pid) {
    const auto links = ControlTree::parentLinks(tree);
    if (const auto old = controlTrees_.find(pid); old != controlTrees_.end()) {
        removeStaleLinks(old->second, links);
    }
    controlTrees_.insert_or_assign(pid, std::move(tree));
    writeLinks(controlParents_, links);
}

void ElementRegistry::updateControlTree(const std::string& ref, const ControlNode& subtree) {
    const auto entry = storage_.find(ref);
    if (entry == storage_.end() || !entry->second.pid) {
        return;
    }
    const auto tree = controlTrees_.find(*entry->second.pid);
    if (tree == controlTrees_.end()) {
        return;
    }
    const auto links = ControlTree::parentLinks(subtree);
    if (const ControlNode* old = ControlTree::find(ref, tree->second)) {
        removeStaleLinks(*old, links);
    }
    tree->second = ControlTree::replacingSubtree(ref, tree->second, subtree);
    writeLinks(controlParents_, links);
}

std::optional<ControlNode> ElementRegistry::controlNode(const std::string& ref) const {
    const auto entry = storage_.find(ref);
    if (entry == storage_.end() || !entry->second.pid) {
        return std::nullopt;
    }
    const auto tree = controlTrees_.find(*entry->second.pid);
    if (tree == controlTrees_.end()) {
        return std::nullopt;
    }
    const ControlNode* node = ControlTree::find(ref, tree->second);
    return node ? std::optional(*node) : std::nullopt;
}

std::optional<std::string> ElementRegistry::windowAncestor(const std::string& ref) const {
    // Circular links (an app listing an ancestor as a child) end the climb at the first repeat.
    std::unordered_set<std::string> seen;
    std::string current = ref;
    while (seen.insert(current).second) {
        if (const auto entry = storage_.find(current); entry != storage_.end() && entry->second.pid) {
            if (const auto tree = controlTrees_.find(*entry->second.pid); tree != controlTrees_.end()) {
                const ControlNode* node = ControlTree::find(current, tree->second);
                if (node && isWindowType(node->type)) {
                    return current;
                }
            }
        }
        const auto parent = controlParents_.find(current);
        if (parent == controlParents_.end()) {
            return std::nullopt;
        }
        current = parent->second;
    }
    return std::nullopt;
}

std::optional<std::string> ElementRegistry::parentRef(const std::string& ref) const {
    const auto parent = controlParents_.find(ref);
    return parent == controlParents_.end() ? std::nullopt : std::optional(parent->second);
}

// --- Raw snapshots and change baselines -------------------------------------------------------------

ElementRegistry::SnapshotResult ElementRegistry::snapshot(std::int32_t pid, std::int64_t maxDepth,
                                                          double budgetSeconds) {
    pruneDeadHandlesIfLarge();
    if (!services_.accessibility) {
        // A platform without an accessibility API has nothing to read: an empty, complete tree.
        return {ElementNode({}, std::string(Platform::AXRole::unknown), {}, {}, {}, {}, {}, {}, false, {}),
                false};
    }
    const AXElement app = AXElement::application(*services_.accessibility, pid);
    app.setMessagingTimeout(applicationTimeoutSeconds);
    const Platform::Deadline deadline(clock(), budgetSeconds);
    const std::optional<Owner> issuer = owner(pid);
    // The walk names elements in pre-order, the order in which their locators are captured below, so
    // each node's entry is the next one named: no second lookup by reference text per element.
    std::vector<Storage::value_type*> named;
    AXSnapshot::BuildResult built =
        AXSnapshot::build(app, maxDepth, deadline, [this, &issuer, &named](const AXElement& element) {
            Storage::value_type& entry = entryFor(element, issuer);
            named.push_back(&entry);
            return entry.first;
        });

    // An element that answered nothing keeps the locator it had: one made of its unknown attributes
    // would find any element that answers nothing again, an ended app's own element included.
    const std::unordered_set<std::string_view> silent(built.unanswered.begin(), built.unanswered.end());
    // Written in place: an element whose locator did not change costs no allocation.
    std::size_t next = 0;
    LocatorCapture::captureInto(
        built.root, [this, &named, &next, &silent](const std::string& ref) -> Locator* {
            Storage::value_type* entry =
                next < named.size() && named[next]->first == ref ? named[next] : nullptr;
            ++next;
            if (silent.contains(ref)) {
                return nullptr;
            }
            if (!entry) {
                const auto found = storage_.find(ref);
                if (found == storage_.end()) {
                    return nullptr;
                }
                entry = &*found;
            }
            std::optional<Locator>& locator = entry->second.locator;
            if (!locator) {
                locator.emplace();
            }
            return &*locator;
        });
    // An ended app's elements did not fall silent: they are gone.
    const bool running =
        (built.truncated || !built.unreadBelow.empty()) && Platform::processMayRun(services_, pid);
    if (!running) {
        built.unreadBelow.clear();
    }
    return {std::move(built.root), built.truncated && running, std::move(built.unanswered),
            std::move(built.unreadBelow)};
}

Diff::FlatSnapshot ElementRegistry::SnapshotResult::comparableNodes(const Diff::FlatSnapshot& before) const {
    Diff::FlatSnapshot nodes = Diff::flatten(root);
    for (const std::string& ref : unanswered) {
        nodes.erase(ref);
    }
    Diff::carryUnread(before, nodes, unreadBelow);
    return nodes;
}

ElementRegistry::Changes ElementRegistry::getChanges(std::int32_t pid, std::int64_t maxDepth) {
    const std::optional<std::uint64_t> current = startTime(pid);
    const SnapshotResult taken = snapshot(pid, maxDepth, changesBudgetSeconds);

    const auto baseline = lastSnapshots_.find(pid);
    const bool sameProcess =
        baseline != lastSnapshots_.end() &&
        (!current || !baseline->second.processStartTime || *current == *baseline->second.processStartTime);
    if (!sameProcess) {
        lastSnapshots_.insert_or_assign(pid, SnapshotBaseline{taken.comparableNodes(), current});
        return {ElementDiff{}, taken.partial};
    }

    SnapshotBaseline& base = baseline->second;
    // What the snapshot could not read stays in the baseline as it was.
    Diff::FlatSnapshot nodes = taken.comparableNodes(base.nodesByRef);
    ElementDiff diff = Diff::compute(base.nodesByRef, nodes, taken.partial);
    diff.unreadBelow = taken.unreadBelow;
    if (taken.partial) {
        // Elements the cut-short walk did not reach stay in the baseline; those it saw are updated.
        for (auto& [ref, node] : nodes) {
            base.nodesByRef.insert_or_assign(ref, std::move(node));
        }
        if (current) {
            base.processStartTime = current;
        }
    } else {
        base = SnapshotBaseline{std::move(nodes), current};
    }
    return {std::move(diff), taken.partial};
}

} // namespace kestrio
