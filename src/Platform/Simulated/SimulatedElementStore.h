#pragma once

#include "Platform/AXHandle.h"
#include "Platform/Accessibility.h"
#include "Platform/Simulated/SimulatedNode.h"
#include "Platform/Simulated/SimulatedWindow.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrio::Platform {

// The body of a handle the simulated backend hands out. It names a node, an application (by pid, so it
// answers from whichever tree the pid has at the time) or the system-wide element, and never changes
// but for its messaging timeout.
class SimulatedElementHandle final : public AXHandleBody {
public:
    enum class Kind { node, application, systemWide };

    SimulatedElementHandle(const void* owner, Kind kind, SimulatedNodeId node, std::int32_t pid);

    const Kind kind;
    const SimulatedNodeId node; // for kind node
    const std::int32_t pid;     // for kind node and application
    const std::uint64_t serial; // tells handle objects apart in the call log (copies share one)
    // The handle's own messaging timeout (0 while unset); guarded by the accessibility lock.
    mutable float timeout = 0;
};

// The simulated apps' accessibility trees, as plain data: one tree of nodes per application process,
// each app's keyboard focus and open menus, and the session's focused app and window order.
//
// * Every node keeps an attribute store (values, read errors, settable flags) and a child list. A node
//   may be listed under several parents, and an app may even list an ancestor; each node has one
//   primary parent, which "AXParent", kills and rebuilds follow, and stays owned by it while not listed
//   (a closed menu, the rows of a collapsed outline).
// * Some attributes are derived unless the node stores its own: "AXChildren", "AXParent", "AXWindow",
//   the app's "AXWindows", "AXMenuBar" and "AXFocusedUIElement", and for editable texts (nodes with a
//   selection range) "AXNumberOfCharacters" and "AXSelectedText".
// * Liveness: a killed subtree is dead (its handles answer invalidUIElement), a rebuilt one comes back
//   with new identities, a restarted process keeps its pid and gets a new tree. The root of any of an
//   app's trees is handed out as the app's one application element (by pid), which names whichever
//   tree the app has at the time.
// * A dead node is forgotten at once, so a session that relaunches apps for hours holds only what is
//   alive. Its id is never handed out again: an id names a slot and the slot's generation, and a slot
//   freed by a dead node is taken again under the next generation (it would take four billion deaths in
//   one slot for an id to come back).
//
// The store takes no lock, reads no clock and runs no handler: SimulatedAccessibility owns it and
// guards it with its lock, and the behaviours (SimulatedMenus, SimulatedFocus, SimulatedTextEntry,
// SimulatedHitTest) work on it under that same lock.
class SimulatedElementStore {
public:
    // Thrown by the calls that need a live node when the node is unknown or dead.
    struct NodeGone : std::out_of_range {
        using std::out_of_range::out_of_range;
    };

    // A running app: the root of its tree, its focused element and its open menus.
    struct App {
        SimulatedNodeId root = 0;
        SimulatedNodeId focused = 0;
        std::vector<SimulatedNodeId> openItems; // items whose submenu is open, outermost first
    };

    // The handles the store makes carry `handleOwner`, the backend that hands them out.
    explicit SimulatedElementStore(const void* handleOwner) : handleOwner_(handleOwner) {}

    // --- Nodes, apps and the session --------------------------------------------------------------
    SimulatedNode* node(SimulatedNodeId id);
    const SimulatedNode* node(SimulatedNodeId id) const;
    // Throws NodeGone.
    SimulatedNode& liveNode(SimulatedNodeId id);
    bool isAlive(SimulatedNodeId id) const;
    App* app(std::int32_t pid);
    const App* app(std::int32_t pid) const;
    const std::map<std::int32_t, App>& apps() const { return apps_; }
    // The app whose focused element is the session's focus (the frontmost app).
    std::optional<std::int32_t> focusedApplication() const { return focusedPid_; }
    void setFocusedApplication(std::optional<std::int32_t> pid) { focusedPid_ = pid; }
    // The session's windows front to back, as the desktop lists them (empty for trees without a desktop).
    const std::vector<SimulatedWindow>& windowOrder() const { return windows_; }
    void setWindowOrder(std::vector<SimulatedWindow> frontToBack) { windows_ = std::move(frontToBack); }
    // The app's focused element, while it is alive.
    std::optional<SimulatedNodeId> focusedNode(std::int32_t pid) const;
    // The node and the nodes it owns, recursively (primary parents only), the node first.
    std::vector<SimulatedNodeId> descendants(SimulatedNodeId root) const;
    // The slots the store holds, live or free for the next node: as many as the most nodes alive at
    // once, however many have died.
    std::size_t nodeSlotCount() const { return slots_.size(); }

    // --- Handles -----------------------------------------------------------------------------------
    // A handle to the node, as the app hands it out: the root of the app's tree as the application
    // element (by pid, equal to applicationHandle). A handle made once the node is gone tells no pid.
    AXHandle handle(SimulatedNodeId id) const;
    AXHandle applicationHandle(std::int32_t pid) const;
    AXHandle systemWideHandle() const;
    // The body of a handle this store made; null for a handle of another backend or a null handle.
    const SimulatedElementHandle* handleBody(const AXHandle& element) const;

    // --- Building ----------------------------------------------------------------------------------
    // The application element of `pid` (role "AXApplication"), replacing any earlier tree of the pid.
    SimulatedNodeId addApp(std::int32_t pid, std::string title);
    // A node with this role appended to `parent`'s children (its primary parent).
    SimulatedNodeId addNode(SimulatedNodeId parent, std::string_view role);
    // A node owned by `owner` (its primary parent) but not listed among its children.
    SimulatedNodeId addDetachedNode(SimulatedNodeId owner, std::string_view role);
    void setAttribute(SimulatedNodeId id, std::string_view name, AXValue value, bool settable);
    void setAttributeError(SimulatedNodeId id, std::string_view name, AXError error);
    void setSettable(SimulatedNodeId id, std::string_view name, bool settable);
    void removeAttribute(SimulatedNodeId id, std::string_view name);
    void setFrame(SimulatedNodeId id, Rect frame);
    void appendChild(SimulatedNodeId parent, SimulatedNodeId child);
    void setChildren(SimulatedNodeId id, std::vector<SimulatedNodeId> children);
    void setActions(SimulatedNodeId id, std::vector<std::string> actions);
    void setActionHandler(SimulatedNodeId id, std::string action, SimulatedActionHandler handler);
    void setWriteHandler(SimulatedNodeId id, std::string attribute, SimulatedWriteHandler handler);
    void setParameterizedAttributeNames(SimulatedNodeId id, std::vector<std::string> names);
    void setAttributeNamesReply(SimulatedNodeId id, AXError error, AXValue names);
    void setActionNamesReply(SimulatedNodeId id, AXError error, AXValue names);
    void setBatchBehaviour(SimulatedNodeId id, SimulatedBatchBehaviour behaviour);
    void setLatency(SimulatedNodeId id, double seconds);
    void setSubmenu(SimulatedNodeId item, SimulatedNodeId menu);
    // The window element stands for this entry of the desktop's window list (SimulatedNode::windowId).
    void bindWindow(SimulatedNodeId window, std::uint32_t windowId);

    // --- Reads -------------------------------------------------------------------------------------
    // What the node answers for the attribute, stored or derived; nothing when it has no such attribute.
    std::optional<SimulatedAttribute> lookup(SimulatedNodeId id, std::string_view name) const;
    // A batched read of a live node into `slots`, a value or an error value per name; with
    // `stopOnError` the first failing name's error is the answer instead.
    AXError readAttributes(SimulatedNodeId id, std::span<const std::string> names, bool stopOnError,
                           std::vector<AXValue>& slots) const;
    // The names a live node lists: the stored ones in code-point order, then the derived ones it answers.
    std::vector<std::string> attributeNames(SimulatedNodeId id) const;
    // The attribute's value, when the node answers one (no error).
    std::optional<AXValue> attribute(SimulatedNodeId id, std::string_view name) const;
    std::vector<SimulatedNodeId> children(SimulatedNodeId id) const;
    std::vector<SimulatedNodeId> ownedNodes(SimulatedNodeId id) const;
    std::optional<SimulatedNodeId> parent(SimulatedNodeId id) const;
    std::optional<SimulatedNodeId> appRoot(std::int32_t pid) const;
    // The app's root node while it lives: none for an unknown app, or one whose root element was killed
    // (the app stays, with no tree, until it ends or restarts).
    const SimulatedNode* liveRoot(std::int32_t pid) const;
    std::optional<std::int32_t> pidOf(SimulatedNodeId id) const;
    // The window-list entry the window element stands for (bindWindow); nothing when it stands for none.
    std::optional<std::uint32_t> boundWindow(SimulatedNodeId id) const;
    // The first live node of the app with this "AXIdentifier", breadth first through the nodes it owns.
    std::optional<SimulatedNodeId> findByIdentifier(std::int32_t pid, std::string_view identifier) const;
    // The nearest window above the node, through primary parents.
    std::optional<SimulatedNodeId> windowOf(const SimulatedNode& n) const;

    // --- Writes ------------------------------------------------------------------------------------
    // Stores a written value: a point, a size, a range or a flag takes only its own kind of value
    // (illegalArgument otherwise), and a window moved through "AXPosition" carries its contents along.
    AXError write(SimulatedNodeId id, std::string_view name, const AXValue& value);
    // Moves the node and everything it owns by (dx, dy): their positions and activation points.
    void move(SimulatedNodeId id, double dx, double dy);

    // --- Liveness ----------------------------------------------------------------------------------
    // The node and everything it owns leave the tree and are dead from now on.
    void killSubtree(SimulatedNodeId id);
    // The live subtree is replaced, in the same place, by a copy whose nodes are new; answers the copy's
    // root. The app root rebuilt is the whole app (as a restart). The app's menus must be closed first
    // (SimulatedMenus::closeAll), or the copy would list the open ones.
    SimulatedNodeId rebuildSubtree(SimulatedNodeId id);
    // The process ended: its nodes are dead and its app is gone.
    void processEnded(std::int32_t pid);
    // The pid now belongs to a new run of the same app: its tree is copied with new identities, the
    // focus follows into the copy, and the old tree dies. Menus must be closed first, as for a rebuild.
    void processRestarted(std::int32_t pid);

private:
    SimulatedNodeId newNode(std::int32_t pid, std::string_view role);
    std::optional<SimulatedAttribute> derived(const SimulatedNode& n, std::string_view name) const;
    bool answersDerived(const SimulatedNode& n, std::string_view name) const;
    bool isRoot(const SimulatedNode& n) const;
    AXValue liveChildren(const SimulatedNode& n) const;
    std::vector<SimulatedNodeId> nodesOf(std::int32_t pid) const;
    // Copies of the subtree's nodes, by original.
    std::unordered_map<SimulatedNodeId, SimulatedNodeId> cloneTree(SimulatedNodeId root,
                                                                   SimulatedNodeId newParent);
    void markDead(const std::vector<SimulatedNodeId>& nodes);

    // Where a node lives: the low 32 bits of its id are its slot's index + 1 (so 0 names no node), the
    // high ones the slot's generation when the node took it.
    struct Slot {
        std::unique_ptr<SimulatedNode> node; // null while free
        std::uint32_t generation = 0;        // of the node in it, or of the next one while free
    };
    static constexpr SimulatedNodeId slotBits = 0xffff'ffff;
    // Id 0 wraps round to an index past every slot.
    static std::size_t slotIndex(SimulatedNodeId id) { return static_cast<std::size_t>(id & slotBits) - 1; }

    const void* handleOwner_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> freeSlots_;
    std::map<std::int32_t, App> apps_;
    std::optional<std::int32_t> focusedPid_;
    std::vector<SimulatedWindow> windows_;
};

} // namespace kestrio::Platform
