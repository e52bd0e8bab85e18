#pragma once

#include "Platform/AXError.h"
#include "Platform/AXValue.h"
#include "Platform/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrio::Platform {

class SimulatedAccessibility;

// A node of the simulated accessibility trees. 0 names no node.
using SimulatedNodeId = std::uint64_t;

// What a node answers for one attribute: the value (the null object included), or a read error.
struct SimulatedAttribute {
    AXValue value;
    AXError error = AXError::success;
    bool settable = false;
};

// Runs when an action is performed on the node; its answer is the call's result.
using SimulatedActionHandler = std::function<AXError(SimulatedAccessibility&, SimulatedNodeId)>;
// Runs instead of the default store when a settable attribute is written.
using SimulatedWriteHandler =
    std::function<AXError(SimulatedAccessibility&, SimulatedNodeId, const AXValue&)>;

// How a node's batched reads answer.
enum class SimulatedBatchBehaviour {
    normal,
    failWholeCall, // the batched read answers cannotComplete
    dropLastSlot,  // the batched read answers one value fewer than asked
};

// A node's stored attributes, in the order they were first set. A node holds a handful, and every
// batched read asks for some twenty names, most of them absent: one pass over a short contiguous list
// (lengths compared first) answers that with no hashing and no pointer chasing. The interface is the
// subset of a map's that the backend uses.
class SimulatedAttributes {
public:
    using Entry = std::pair<std::string, SimulatedAttribute>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    iterator find(std::string_view name) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [name](const Entry& entry) { return entry.first == name; });
    }
    const_iterator find(std::string_view name) const {
        return std::find_if(entries_.begin(), entries_.end(),
                            [name](const Entry& entry) { return entry.first == name; });
    }
    std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }
    const SimulatedAttribute& at(std::string_view name) const {
        const auto found = find(name);
        if (found == end()) {
            throw std::out_of_range("no stored attribute " + std::string(name));
        }
        return found->second;
    }
    SimulatedAttribute& at(std::string_view name) {
        return const_cast<SimulatedAttribute&>(std::as_const(*this).at(name));
    }
    // The attribute, added empty when absent.
    SimulatedAttribute& operator[](std::string_view name) {
        if (const auto found = find(name); found != end()) {
            return found->second;
        }
        return entries_.emplace_back(std::string(name), SimulatedAttribute{}).second;
    }
    void emplace(std::string_view name, SimulatedAttribute attribute) {
        if (find(name) == end()) {
            entries_.emplace_back(std::string(name), std::move(attribute));
        }
    }
    void erase(const_iterator at) { entries_.erase(at); }

private:
    std::vector<Entry> entries_;
};

// One live element of a simulated app, as plain data (the store keeps nothing of a dead one).
struct SimulatedNode {
    SimulatedNodeId id = 0;
    std::int32_t pid = 0;
    // The root of its app's tree: the app's one application element.
    bool applicationRoot = false;
    // The primary parent: "AXParent", kills and rebuilds follow it.
    SimulatedNodeId parent = 0;
    // The nodes listed as children (a node may be listed under several parents).
    std::vector<SimulatedNodeId> children;
    // Every node whose primary parent this is, listed as a child or not (a closed submenu, a row
    // of a collapsed outline), in creation order.
    std::vector<SimulatedNodeId> owned;
    SimulatedAttributes attributes;
    std::vector<std::string> actions;
    std::map<std::string, SimulatedActionHandler, std::less<>> actionHandlers;
    std::map<std::string, SimulatedWriteHandler, std::less<>> writeHandlers;
    std::vector<std::string> parameterizedNames;
    // Replies that override the attribute and action names the node would list.
    std::optional<std::pair<AXError, AXValue>> attributeNamesReply;
    std::optional<std::pair<AXError, AXValue>> actionNamesReply;
    std::optional<SimulatedBatchBehaviour> batch;
    // Seconds the app takes to answer a call on this node.
    double latency = 0;
    // The menu that opens under this item when it is pressed (0 for none).
    SimulatedNodeId submenu = 0;
    // For a window element: the entry of the desktop's window list it stands for (0 for none). Such an
    // element is hit where, and only where, its entry is the frontmost window shown.
    std::uint32_t windowId = 0;

    // "AXRole" ("" without a text one).
    std::string_view role() const;
    // "AXValue" when it is a text ("" otherwise).
    std::string_view text() const;
    // "AXPosition" and "AXSize", when both are readable.
    std::optional<Rect> frame() const;
    // An editable text has a readable selection range.
    bool isEditableText() const;
    bool hasAction(std::string_view action) const;
};

} // namespace kestrio::Platform
