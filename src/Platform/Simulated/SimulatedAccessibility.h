#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrio::Platform {

class FakeClock;

// A node of the simulated accessibility trees. 0 names no node.
using SimulatedNodeId = std::uint64_t;

// What a node answers for one attribute: the value (the null object included), or a read error.
struct SimulatedAttribute {
    AXValue value;
    AXError error = AXError::success;
    bool settable = false;
};

// The accessibility API of the simulated desktop: one tree of nodes per application process, read
// and changed through element handles the way apps answer real clients, misbehaviour included.
//
// * Every node keeps an attribute store (values, read errors, settable flags) and a child list. A
//   node may be listed under several parents, and an app may even list an ancestor; each node has
//   one primary parent, which "AXParent", kills and rebuilds follow, and stays owned by it while
//   not listed (a closed menu, the rows of a collapsed outline). Some attributes are derived
//   unless a test stores its own: "AXChildren", "AXParent", "AXWindow", the app's "AXWindows",
//   "AXMenuBar" and "AXFocusedUIElement", and for editable texts (nodes with a selection range)
//   "AXNumberOfCharacters" and "AXSelectedText".
// * Liveness: a killed subtree answers invalidUIElement, a rebuilt one comes back with new
//   identities, a restarted process keeps its pid and gets a new tree; the application element of a
//   pid without a running app answers cannotComplete.
// * Time: each call costs `callCost` plus the node's latency on the clock (a FakeClock is advanced);
//   a latency beyond the messaging timeout costs the timeout and answers cannotComplete. Mutations
//   can be scheduled at virtual times, and action and write handlers change the tree now or later.
// * Built-in behaviour, for actions without a handler of their own: an item with a submenu shows
//   it on "AXPress" and "AXCancel" closes it; "AXRaise" brings a window to the front. Choosing a
//   menu item without submenu closes every open menu of the app (after its handler, if any). A
//   window moved through "AXPosition" carries its contents along.
// * A call log and per-call counters let tests assert which calls were made.
//
// Create it with std::make_shared, so scheduled mutations can wake it from the FakeClock. One lock
// guards everything; handlers and scheduled mutations run outside it and may call back in.
class SimulatedAccessibility final : public Accessibility,
                                     public std::enable_shared_from_this<SimulatedAccessibility> {
public:
    // Runs when an action is performed on the node; its answer is the call's result.
    using ActionHandler = std::function<AXError(SimulatedAccessibility&, SimulatedNodeId)>;
    // Runs instead of the default store when a settable attribute is written.
    using WriteHandler = std::function<AXError(SimulatedAccessibility&, SimulatedNodeId, const AXValue&)>;
    using Mutation = std::function<void(SimulatedAccessibility&)>;

    // Thrown by the model calls below when the node is unknown or dead. A handler or scheduled
    // mutation that meets it was overtaken by its app ending: the action answers invalidUIElement
    // and the mutation is dropped, as the real app's work would die with it.
    struct NodeGone : std::out_of_range {
        using std::out_of_range::out_of_range;
    };

    enum class BatchBehaviour {
        normal,
        failWholeCall, // the batched read answers cannotComplete
        dropLastSlot,  // the batched read answers one value fewer than asked
    };

    enum class Call {
        copyAttribute,
        copyMultiple,
        isSettable,
        attributeNames,
        parameterizedAttributeNames,
        actionNames,
        setAttribute,
        performAction,
        setTimeout,
        getPid,
        elementAtPosition,
    };
    static constexpr std::size_t callKinds = 11;

    struct CallRecord {
        Call call = Call::copyAttribute;
        SimulatedNodeId node = 0; // 0 for the system-wide element and unknown apps
        std::int32_t pid = 0;
        std::uint64_t handle = 0;       // which handle object was used (copies share one)
        std::vector<std::string> names; // the attributes or the action
        float timeout = 0;              // for setTimeout
        double time = 0;                // monotonic, when the call began
    };

    // The timeout a handle without its own (and without a process-wide one) waits.
    static constexpr double defaultMessagingTimeout = 6.0;

    explicit SimulatedAccessibility(std::shared_ptr<Clock> clock);
    ~SimulatedAccessibility() override;

    // --- Accessibility ---------------------------------------------------------------------------
    bool isProcessTrusted(bool prompt) override;
    AXHandle createApplication(std::int32_t pid) override;
    AXHandle createSystemWide() override;
    bool equal(const AXHandle& a, const AXHandle& b) const override;
    std::size_t hash(const AXHandle& element) const override;
    AXError copyAttributeValue(const AXHandle& element, std::string_view attribute, AXValue& value) override;
    AXError copyMultipleAttributeValues(const AXHandle& element, std::span<const std::string> attributes,
                                        AXCopyOptions options, AXValue& values) override;
    AXError isAttributeSettable(const AXHandle& element, std::string_view attribute, bool& settable) override;
    AXError copyAttributeNames(const AXHandle& element, AXValue& names) override;
    AXError copyParameterizedAttributeNames(const AXHandle& element, AXValue& names) override;
    AXError copyActionNames(const AXHandle& element, AXValue& names) override;
    AXError setAttributeValue(const AXHandle& element, std::string_view attribute,
                              const AXValue& value) override;
    AXError performAction(const AXHandle& element, std::string_view action) override;
    AXError setMessagingTimeout(const AXHandle& element, float seconds) override;
    AXError getPid(const AXHandle& element, std::int32_t& pid) override;
    AXError copyElementAtPosition(const AXHandle& element, float x, float y, AXHandle& found) override;

    // --- Building trees --------------------------------------------------------------------------
    // The application element of `pid` (role "AXApplication"), replacing any earlier tree of the pid.
    SimulatedNodeId addApp(std::int32_t pid, std::string title);
    // A node with this role appended to `parent`'s children (its primary parent).
    SimulatedNodeId addNode(SimulatedNodeId parent, std::string role);
    // A node owned by `owner` (its primary parent) but not listed among its children: a submenu
    // before it opens, a row of a collapsed outline.
    SimulatedNodeId addDetachedNode(SimulatedNodeId owner, std::string role);
    void setAttribute(SimulatedNodeId node, std::string name, AXValue value, bool settable = false);
    void setAttributeError(SimulatedNodeId node, std::string name, AXError error);
    void setSettable(SimulatedNodeId node, const std::string& name, bool settable);
    void removeAttribute(SimulatedNodeId node, std::string_view name);
    // "AXPosition" and "AXSize".
    void setFrame(SimulatedNodeId node, Rect frame);
    // Also lists `child` under `parent`, without changing its primary parent.
    void appendChild(SimulatedNodeId parent, SimulatedNodeId child);
    void setChildren(SimulatedNodeId node, std::vector<SimulatedNodeId> children);
    void setActions(SimulatedNodeId node, std::vector<std::string> actions);
    void setActionHandler(SimulatedNodeId node, std::string action, ActionHandler handler);
    void setWriteHandler(SimulatedNodeId node, std::string attribute, WriteHandler handler);
    void setParameterizedAttributeNames(SimulatedNodeId node, std::vector<std::string> names);
    // Overrides what the node answers for its attribute or action names (any value, or an error).
    void setAttributeNamesReply(SimulatedNodeId node, AXError error, AXValue names);
    void setActionNamesReply(SimulatedNodeId node, AXError error, AXValue names);
    void setBatchBehaviour(SimulatedNodeId node, BatchBehaviour behaviour);
    // For every node without a behaviour of its own.
    void setDefaultBatchBehaviour(BatchBehaviour behaviour);
    // Seconds the app takes to answer a call on this node.
    void setLatency(SimulatedNodeId node, double seconds);
    // Seconds every call costs (the exchange itself).
    void setCallCost(double seconds);
    // `menu` (a detached node of role "AXMenu") opens under `item` when the item is pressed.
    void setSubmenu(SimulatedNodeId item, SimulatedNodeId menu);
    void setTrusted(bool trusted);
    int trustPrompts() const;

    // --- Reading the model (no call is logged) ---------------------------------------------------
    std::optional<AXValue> attribute(SimulatedNodeId node, std::string_view name) const;
    std::vector<SimulatedNodeId> children(SimulatedNodeId node) const;
    // The nodes whose primary parent this is, listed as children or not, in creation order.
    std::vector<SimulatedNodeId> ownedNodes(SimulatedNodeId node) const;
    std::optional<SimulatedNodeId> parent(SimulatedNodeId node) const;
    bool isAlive(SimulatedNodeId node) const;
    std::optional<SimulatedNodeId> appRoot(std::int32_t pid) const;
    std::optional<std::int32_t> pidOf(SimulatedNodeId node) const;
    // The first live node of the app, in depth-first order, with this "AXIdentifier".
    std::optional<SimulatedNodeId> findByIdentifier(std::int32_t pid, std::string_view identifier) const;
    // A handle to the node, as the app would hand it out.
    AXHandle handle(SimulatedNodeId node) const;
    std::optional<SimulatedNodeId> nodeOf(const AXHandle& element) const;
    // The handle's own timeout (0 when unset) and the process-wide one.
    float messagingTimeoutOf(const AXHandle& element) const;
    float processMessagingTimeout() const;

    // --- Liveness --------------------------------------------------------------------------------
    // The node and everything below it leave the tree and answer invalidUIElement from now on.
    void killSubtree(SimulatedNodeId node);
    // The subtree is replaced, in the same place, by a copy whose elements are new; answers the
    // copy's root. The app root rebuilt is the whole app.
    SimulatedNodeId rebuildSubtree(SimulatedNodeId node);
    // The process ended: its tree is gone and its application element answers cannotComplete.
    void processEnded(std::int32_t pid);
    // The pid now belongs to a new run of the same app: the tree is rebuilt with new identities.
    void processRestarted(std::int32_t pid);

    // --- Timeline --------------------------------------------------------------------------------
    // Runs the mutation (outside the lock) once the clock reaches `monotonicTime`: during a sleep of
    // a FakeClock, otherwise at the next call made at or after that time.
    void scheduleAt(double monotonicTime, Mutation mutation);
    void scheduleAfter(double seconds, Mutation mutation);

    // --- Menus -----------------------------------------------------------------------------------
    void openSubmenu(SimulatedNodeId item);
    void closeSubmenu(SimulatedNodeId item);
    void closeMenus(std::int32_t pid);

    // --- Focus and input delivery ----------------------------------------------------------------
    // The app whose focused element is the session's focus (the frontmost app).
    void setFocusedApplication(std::optional<std::int32_t> pid);
    std::optional<std::int32_t> focusedApplication() const;
    // Apps front to back, for hit-testing the whole session (the focused app always comes first).
    void setApplicationOrder(std::vector<std::int32_t> frontToBack);
    // Gives the node its app's keyboard focus ("AXFocused" follows). False for a dead node.
    bool focus(SimulatedNodeId node);
    std::optional<SimulatedNodeId> focusedNode(std::int32_t pid) const;
    // The deepest element whose frame holds the point: in one app, or in the whole session.
    std::optional<SimulatedNodeId> hitTest(double x, double y,
                                           std::optional<std::int32_t> pid = std::nullopt) const;
    // Replaces the selection of the focused editable text with `text` and puts the caret after it.
    // False when the focus is not an editable text.
    bool insertText(std::string_view text);

    // Text lengths and ranges count UTF-16 code units, as the platform's text attributes do.
    static std::int64_t utf16Length(std::string_view text);

    // --- Call log --------------------------------------------------------------------------------
    std::vector<CallRecord> calls() const;
    std::uint64_t callCount(Call call) const;
    std::uint64_t totalCalls() const;
    void clearCalls();
    // Counters keep counting when the detailed log is off (for benchmarks).
    void setCallLogEnabled(bool enabled);

private:
    struct Node;
    struct App;
    class Handle;
    struct Target;

    // Under the lock.
    Node* node(SimulatedNodeId id);
    const Node* node(SimulatedNodeId id) const;
    Node& liveNode(SimulatedNodeId id);
    SimulatedNodeId newNode(std::int32_t pid, std::string role);
    AXHandle makeHandle(SimulatedNodeId id) const;
    const Handle* ours(const AXHandle& element) const;
    std::optional<SimulatedAttribute> lookup(SimulatedNodeId id, std::string_view name) const;
    std::optional<SimulatedAttribute> derived(SimulatedNodeId id, std::string_view name) const;
    bool answersDerived(SimulatedNodeId id, std::string_view name) const;
    std::vector<std::string> attributeNamesOf(SimulatedNodeId id) const;
    AXValue liveChildren(SimulatedNodeId id) const;
    std::optional<SimulatedNodeId> windowOf(SimulatedNodeId id) const;
    bool isEditableText(const Node& n) const;
    std::vector<SimulatedNodeId> descendants(SimulatedNodeId root) const;
    // Copies of the subtree's nodes, by original.
    std::unordered_map<SimulatedNodeId, SimulatedNodeId> cloneTree(SimulatedNodeId root,
                                                                   SimulatedNodeId newParent);
    void markDead(const std::vector<SimulatedNodeId>& nodes);
    void openSubmenuLocked(SimulatedNodeId item);
    void closeSubmenuLocked(SimulatedNodeId item);
    void focusLocked(SimulatedNodeId id);
    AXError writeDefault(SimulatedNodeId id, std::string_view name, const AXValue& value);
    AXError replaceSelection(SimulatedNodeId id, std::string_view text);
    std::optional<SimulatedNodeId> hitTestIn(SimulatedNodeId root, double x, double y) const;
    std::vector<std::int32_t> sessionOrder() const;

    void logCall(Call call, const Handle* handle, std::span<const std::string> names, float timeout = 0);

    // Outside the lock.
    // Logs and counts the call and charges its cost on the clock (running mutations that fall due);
    // answers illegalArgument for a handle of another backend and cannotComplete on a timeout.
    AXError begin(Call call, const AXHandle& element, std::span<const std::string> names);
    // begin, then takes the lock and finds the element the handle names.
    AXError enter(Call call, const AXHandle& element, std::span<const std::string> names,
                  std::unique_lock<std::recursive_mutex>& lock, Target& target);
    AXError resolve(const Handle& handle, Target& target) const;
    void applyDue();

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<Clock> clock_;
    FakeClock* fakeClock_ = nullptr;
    std::vector<std::unique_ptr<Node>> nodes_; // node id - 1
    std::map<std::int32_t, App> apps_;
    std::optional<std::int32_t> focusedPid_;
    std::vector<std::int32_t> appOrder_;
    std::multimap<double, Mutation> timeline_;
    BatchBehaviour defaultBatch_ = BatchBehaviour::normal;
    double callCost_ = 0;
    float processTimeout_ = 0;
    bool trusted_ = true;
    int trustPrompts_ = 0;
    bool logEnabled_ = true;
    std::vector<CallRecord> log_;
    std::array<std::uint64_t, callKinds> counts_{};
};

} // namespace kestrio::Platform
