#include "KestrioMCPCore/Snapshot/Diff.h"

#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Snapshot/FrameGeometry.h"
#include "KestrioMCPCore/Snapshot/SummaryParts.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace kestrio::Diff {

namespace {

constexpr std::string_view valuePrefix = "value:";
constexpr std::string_view titlePrefix = "title:";
constexpr std::string_view settablePrefix = "settable:";
constexpr std::string_view actionsPrefix = "actions:(";
constexpr std::string_view actionsSuffix = ")";
constexpr std::string_view framePrefix = "frame:";
constexpr std::string_view noFrame = "nil";

std::string joined(std::string_view prefix, std::string_view body, std::string_view suffix = {}) {
    std::string out;
    out.reserve(prefix.size() + body.size() + suffix.size());
    out += prefix;
    out += body;
    out += suffix;
    return out;
}

std::string quotedText(std::string_view prefix, const std::optional<std::string>& text, std::size_t limit) {
    const std::string body = '"' + TextDisplay::quoted(text.value_or(std::string()), limit) + '"';
    return joined(prefix, body);
}

std::string actionsText(const std::vector<std::string>& actions) {
    std::string body;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        body += i == 0 ? "" : ",";
        body += actions[i];
    }
    return joined(actionsPrefix, body, actionsSuffix);
}

// [w×h]@(x,y) of the standardized frame, or "nil" when there is none or any number is not finite.
std::string frameDescription(const std::optional<Platform::Rect>& frame) {
    if (!frame) {
        return std::string(noFrame);
    }
    const Platform::Rect rect = FrameGeometry::standardized(*frame);
    const auto width = UntrustedNumeric::toInt(rect.size.width);
    const auto height = UntrustedNumeric::toInt(rect.size.height);
    const auto x = UntrustedNumeric::toInt(rect.origin.x);
    const auto y = UntrustedNumeric::toInt(rect.origin.y);
    if (!width || !height || !x || !y) {
        return std::string(noFrame);
    }
    return SummaryParts::sizeText(*width, *height) + "@(" + std::to_string(*x) + "," + std::to_string(*y) +
           ")";
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    const std::string_view x = a ? std::string_view(*a) : std::string_view();
    const std::string_view y = b ? std::string_view(*b) : std::string_view();
    return x == y;
}

// Appends one entry per watched property that differs, in the fixed order value, title, settable,
// actions, frame.
void compareNodes(std::string_view ref, const ElementNode& was, const ElementNode& now,
                  std::vector<ChangedField>& out) {
    if (!sameText(was.value(), now.value())) {
        out.push_back({std::string(ref), quotedText(valuePrefix, was.value(), TextDisplay::valueLimit),
                       quotedText(valuePrefix, now.value(), TextDisplay::valueLimit)});
    }
    if (!sameText(was.title(), now.title())) {
        out.push_back({std::string(ref), quotedText(titlePrefix, was.title(), TextDisplay::labelLimit),
                       quotedText(titlePrefix, now.title(), TextDisplay::labelLimit)});
    }
    if (was.settable() != now.settable()) {
        out.push_back({std::string(ref), joined(settablePrefix, was.settable() ? "true" : "false"),
                       joined(settablePrefix, now.settable() ? "true" : "false")});
    }
    if (was.actions() != now.actions()) {
        out.push_back({std::string(ref), actionsText(was.actions()), actionsText(now.actions())});
    }
    if (!FrameGeometry::sameFrame(was.frame(), now.frame())) {
        out.push_back({std::string(ref), joined(framePrefix, frameDescription(was.frame())),
                       joined(framePrefix, frameDescription(now.frame()))});
    }
}

// Pre-order without recursion (children pushed in reverse, so the first is visited next); `store` is
// called for every node in that order, so a later occurrence of a reference replaces an earlier one.
template <typename Store> void visitPreOrder(const ElementNode& root, Store store) {
    std::vector<const ElementNode*> pending{&root};
    while (!pending.empty()) {
        const ElementNode* node = pending.back();
        pending.pop_back();
        store(*node);
        const auto& children = node->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
}

std::size_t countNodes(const ElementNode& root) {
    std::size_t count = 0;
    visitPreOrder(root, [&](const ElementNode&) { ++count; });
    return count;
}

// A snapshot's nodes in plain text order of their references, without copying a node.
using RefOrder = std::vector<std::pair<std::string_view, const ElementNode*>>;

// One entry per reference: the occurrence visited last in pre-order, as in `flatten`.
RefOrder inRefOrder(const ElementNode& root) {
    RefOrder entries;
    entries.reserve(countNodes(root));
    visitPreOrder(root, [&](const ElementNode& node) { entries.emplace_back(node.ref(), &node); });
    // Stable, so among equal references the later occurrence stays behind the earlier one.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) {
            continue;
        }
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
    return entries;
}

// Both snapshots' entries in reference order, walked side by side, so every list comes out sorted.
ElementDiff merge(const RefOrder& before, const RefOrder& after) {
    ElementDiff diff;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && before[i].first < after[j].first)) {
            diff.removed.emplace_back(before[i].first);
            ++i;
        } else if (i == before.size() || after[j].first < before[i].first) {
            diff.added.push_back(after[j].second->summaryLine());
            ++j;
        } else {
            // Compared property by property; children are entries of their own.
            compareNodes(after[j].first, *before[i].second, *after[j].second, diff.changed);
            ++i;
            ++j;
        }
    }
    return diff;
}

} // namespace

FlatSnapshot flatten(const ElementNode& root) {
    FlatSnapshot map;
    map.reserve(countNodes(root));
    visitPreOrder(root, [&](const ElementNode& node) { map.insert_or_assign(node.ref(), node); });
    return map;
}

void carryUnread(const FlatSnapshot& oldMap, FlatSnapshot& newMap,
                 const std::vector<std::string>& unreadRefs) {
    for (const std::string& ref : unreadRefs) {
        const auto old = oldMap.find(ref);
        if (old == oldMap.end()) {
            continue;
        }
        const ElementNode& was = old->second;
        if (const auto now = newMap.find(ref); now != newMap.end()) {
            const ElementNode& is = now->second;
            now->second = ElementNode(is.ref(), is.role(), is.subrole(), is.identifier(), is.title(),
                                      is.value(), is.frame(), is.actions(), is.settable(), was.children());
        } else {
            newMap.emplace(ref, was);
        }
        // An old node the new snapshot read elsewhere keeps what was read of it, and its subtree too.
        std::vector<const ElementNode*> pending;
        const auto below = [&pending](const ElementNode& node) {
            for (const ElementNode& child : node.children()) {
                pending.push_back(&child);
            }
        };
        below(was);
        while (!pending.empty()) {
            const ElementNode* node = pending.back();
            pending.pop_back();
            if (newMap.contains(node->ref())) {
                continue;
            }
            const auto latest = oldMap.find(node->ref());
            const ElementNode& kept = latest != oldMap.end() ? latest->second : *node;
            newMap.emplace(kept.ref(), kept);
            below(kept);
        }
    }
}

ElementDiff compute(const FlatSnapshot& oldMap, const FlatSnapshot& newMap, bool suppressRemovals) {
    ElementDiff diff;
    const auto byRef = [](const std::string* a, const std::string* b) { return *a < *b; };

    std::vector<const std::string*> addedRefs;
    // Most nodes in both maps are unchanged, so only the changed ones get sorted.
    std::vector<std::pair<const std::string*, std::vector<ChangedField>>> changedByRef;
    for (const auto& [ref, now] : newMap) {
        const auto old = oldMap.find(ref);
        if (old == oldMap.end()) {
            addedRefs.push_back(&ref);
            continue;
        }
        std::vector<ChangedField> fields;
        compareNodes(ref, old->second, now, fields);
        if (!fields.empty()) {
            changedByRef.emplace_back(&ref, std::move(fields));
        }
    }

    std::sort(addedRefs.begin(), addedRefs.end(), byRef);
    diff.added.reserve(addedRefs.size());
    for (const std::string* ref : addedRefs) {
        diff.added.push_back(newMap.at(*ref).summaryLine());
    }

    if (!suppressRemovals) {
        std::vector<const std::string*> removedRefs;
        for (const auto& entry : oldMap) {
            if (!newMap.contains(entry.first)) {
                removedRefs.push_back(&entry.first);
            }
        }
        std::sort(removedRefs.begin(), removedRefs.end(), byRef);
        diff.removed.reserve(removedRefs.size());
        for (const std::string* ref : removedRefs) {
            diff.removed.push_back(*ref);
        }
    }

    std::sort(changedByRef.begin(), changedByRef.end(),
              [&](const auto& a, const auto& b) { return byRef(a.first, b.first); });
    for (auto& entry : changedByRef) {
        std::move(entry.second.begin(), entry.second.end(), std::back_inserter(diff.changed));
    }
    return diff;
}

// The same answer as comparing the two flattened maps, without copying the trees' nodes into maps.
ElementDiff compute(const ElementNode& oldRoot, const ElementNode& newRoot) {
    return merge(inRefOrder(oldRoot), inRefOrder(newRoot));
}

} // namespace kestrio::Diff
