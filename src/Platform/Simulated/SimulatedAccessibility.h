#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/Geometry.h"
#include "Platform/Simulated/SimulatedElementStore.h"
#include "Platform/Simulated/SimulatedNode.h"
#include "Platform/Simulated/SimulatedUserInterface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

class FakeClock;

// The accessibility API of the simulated desktop: the apps' trees (a SimulatedElementStore) read and
// changed through element handles the way apps answer real clients, misbehaviour included.
//
// * The trees: nodes, derived attributes and liveness as SimulatedElementStore describes; the
//   application element of a pid without a running app answers cannotComplete, a dead node's
//   handle invalidUIElement.
// * Time: each call costs `callCost` plus the node's latency on the clock (a FakeClock is advanced);
//   a latency beyond the messaging timeout costs the timeout and answers cannotComplete. Mutations
//   can be scheduled at virtual times, and action and write handlers change the tree now or later.
// * Built-in behaviour, for actions and writes without a handler of their own: an item with a
//   submenu shows it on "AXPress" and "AXCancel" closes it (SimulatedMenus); "AXRaise" brings a
//   window to the front. Choosing a menu item without submenu closes every open menu of the app
//   (after its handler, if any). "AXFocused" moves the focus (SimulatedFocus), "AXSelectedText" and
//   "AXSelectedTextRange" edit and select (SimulatedTextEntry), anything else is stored
//   (SimulatedElementStore::write).
// * Per-call counters, and a detailed call log that a test turns on to assert which calls were made.
//   The log is off by default: it grows with every call, and a served desktop makes millions.
// * The rest of the desktop works the same trees as a person does, through SimulatedUserInterface.
//
// Create it with std::make_shared, so scheduled mutations can wake it from the FakeClock. Its one lock
// guards the store, the timeline and the log (the lock order is in SimulatedDesktop.h); handlers and
// scheduled mutations run outside it and may call back in.
class SimulatedAccessibility final : public Accessibility,
                                     public SimulatedUserInterface,
                                     public std::enable_shared_from_this<SimulatedAccessibility> {
public:
    using ActionHandler = SimulatedActionHandler;
    using WriteHandler = SimulatedWriteHandler;
    using Mutation = std::function<void(SimulatedAccessibility&)>;
    using BatchBehaviour = SimulatedBatchBehaviour;

    // Thrown by the model calls below when the node is unknown or dead. A handler or scheduled
    // mutation that meets it was overtaken by its app ending: the action answers invalidUIElement
    // and the mutation is dropped, as the real app's work would die with it.
    using NodeGone = SimulatedElementStore::NodeGone;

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

    // --- SimulatedUserInterface ------------------------------------------------------------------
    void setFocusedApplication(std::optional<std::int32_t> pid) override {
        locked()->setFocusedApplication(pid);
    }
    std::optional<std::int32_t> focusedApplication() const override { return locked()->focusedApplication(); }
    void setWindowOrder(std::vector<SimulatedWindow> frontToBack) override {
        locked()->setWindowOrder(std::move(frontToBack));
    }
    std::optional<SimulatedNodeId> hitTest(double x, double y,
                                           std::optional<std::int32_t> pid = std::nullopt) const override;
    bool focus(SimulatedNodeId node) override;
    std::optional<SimulatedNodeId> focusedNode(std::int32_t pid) const override {
        return locked()->focusedNode(pid);
    }
    std::optional<SimulatedNodeId> menuHitTest(double x, double y) const override;
    std::optional<ElementView> element(SimulatedNodeId node) const override;
    AXError perform(SimulatedNodeId node, std::string_view action) override;
    AXError setValue(SimulatedNodeId node, std::string_view attribute, const AXValue& value) override;
    bool scroll(SimulatedNodeId node, double dx, double dy) override;
    bool moveFocus(bool backwards) override;
    bool insertText(std::string_view text) override;
    bool editText(TextEdit edit) override;
    std::optional<std::string> selectedText() const override;
    void openSubmenu(SimulatedNodeId item) override;
    void closeSubmenu(SimulatedNodeId item) override;
    void closeMenus(std::int32_t pid) override;
    SimulatedAppLook look(std::int32_t pid) const override;

    // --- Building trees (SimulatedElementStore; SimulatedNodeBuilder writes them in a line) -------
    SimulatedNodeId addApp(std::int32_t pid, std::string title) {
        return locked()->addApp(pid, std::move(title));
    }
    SimulatedNodeId addNode(SimulatedNodeId parent, std::string_view role) {
        return locked()->addNode(parent, role);
    }
    SimulatedNodeId addDetachedNode(SimulatedNodeId owner, std::string_view role) {
        return locked()->addDetachedNode(owner, role);
    }
    void setAttribute(SimulatedNodeId node, std::string_view name, AXValue value, bool settable = false) {
        locked()->setAttribute(node, name, std::move(value), settable);
    }
    void setAttributeError(SimulatedNodeId node, std::string_view name, AXError error) {
        locked()->setAttributeError(node, name, error);
    }
    void setSettable(SimulatedNodeId node, std::string_view name, bool settable) {
        locked()->setSettable(node, name, settable);
    }
    void removeAttribute(SimulatedNodeId node, std::string_view name) {
        locked()->removeAttribute(node, name);
    }
    // "AXPosition" and "AXSize".
    void setFrame(SimulatedNodeId node, Rect frame) { locked()->setFrame(node, frame); }
    // Also lists `child` under `parent`, without changing its primary parent.
    void appendChild(SimulatedNodeId parent, SimulatedNodeId child) { locked()->appendChild(parent, child); }
    void setChildren(SimulatedNodeId node, std::vector<SimulatedNodeId> children) {
        locked()->setChildren(node, std::move(children));
    }
    void setActions(SimulatedNodeId node, std::vector<std::string> actions) {
        locked()->setActions(node, std::move(actions));
    }
    void setActionHandler(SimulatedNodeId node, std::string action, ActionHandler handler) {
        locked()->setActionHandler(node, std::move(action), std::move(handler));
    }
    void setWriteHandler(SimulatedNodeId node, std::string attribute, WriteHandler handler) {
        locked()->setWriteHandler(node, std::move(attribute), std::move(handler));
    }
    void setParameterizedAttributeNames(SimulatedNodeId node, std::vector<std::string> names) {
        locked()->setParameterizedAttributeNames(node, std::move(names));
    }
    // Overrides what the node answers for its attribute or action names (any value, or an error).
    void setAttributeNamesReply(SimulatedNodeId node, AXError error, AXValue names) {
        locked()->setAttributeNamesReply(node, error, std::move(names));
    }
    void setActionNamesReply(SimulatedNodeId node, AXError error, AXValue names) {
        locked()->setActionNamesReply(node, error, std::move(names));
    }
    void setBatchBehaviour(SimulatedNodeId node, BatchBehaviour behaviour) {
        locked()->setBatchBehaviour(node, behaviour);
    }
    // For every node without a behaviour of its own.
    void setDefaultBatchBehaviour(BatchBehaviour behaviour);
    // Seconds the app takes to answer a call on this node.
    void setLatency(SimulatedNodeId node, double seconds) { locked()->setLatency(node, seconds); }
    // Seconds every call costs (the exchange itself).
    void setCallCost(double seconds);
    // `menu` (a detached node of role "AXMenu") opens under `item` when the item is pressed.
    void setSubmenu(SimulatedNodeId item, SimulatedNodeId menu) { locked()->setSubmenu(item, menu); }
    // The window element stands for this entry of the desktop's window list (SimulatedNode::windowId).
    void bindWindow(SimulatedNodeId window, std::uint32_t windowId) {
        locked()->bindWindow(window, windowId);
    }
    void setTrusted(bool trusted);
    int trustPrompts() const;

    // --- Default behaviour, for handlers that add to it -------------------------------------------
    // What a write without a handler of its own does (see above). Throws NodeGone for a dead node.
    AXError writeByDefault(SimulatedNodeId node, std::string_view name, const AXValue& value);
    // What "AXRaise" on a window does: it goes in front of its sibling windows.
    void raiseWindow(SimulatedNodeId window);

    // --- Reading the model (no call is logged) ---------------------------------------------------
    std::optional<AXValue> attribute(SimulatedNodeId node, std::string_view name) const {
        return locked()->attribute(node, name);
    }
    std::vector<SimulatedNodeId> children(SimulatedNodeId node) const { return locked()->children(node); }
    // The nodes whose primary parent this is, listed as children or not, in creation order.
    std::vector<SimulatedNodeId> ownedNodes(SimulatedNodeId node) const { return locked()->ownedNodes(node); }
    std::optional<SimulatedNodeId> parent(SimulatedNodeId node) const { return locked()->parent(node); }
    bool isAlive(SimulatedNodeId node) const { return locked()->isAlive(node); }
    // The room the trees take, which what has died does not add to (SimulatedElementStore).
    std::size_t nodeSlotCount() const { return locked()->nodeSlotCount(); }
    std::optional<SimulatedNodeId> appRoot(std::int32_t pid) const { return locked()->appRoot(pid); }
    std::optional<std::int32_t> pidOf(SimulatedNodeId node) const { return locked()->pidOf(node); }
    std::optional<std::uint32_t> boundWindow(SimulatedNodeId window) const {
        return locked()->boundWindow(window);
    }
    std::optional<SimulatedNodeId> findByIdentifier(std::int32_t pid, std::string_view identifier) const {
        return locked()->findByIdentifier(pid, identifier);
    }
    // A handle to the node, as the app would hand it out.
    AXHandle handle(SimulatedNodeId node) const { return locked()->handle(node); }
    std::optional<SimulatedNodeId> nodeOf(const AXHandle& element) const;
    // The handle's own timeout (0 when unset) and the process-wide one.
    float messagingTimeoutOf(const AXHandle& element) const;
    float processMessagingTimeout() const;

    // --- Liveness (SimulatedElementStore; a rebuild or restart closes the app's menus first) ------
    void killSubtree(SimulatedNodeId node) { locked()->killSubtree(node); }
    SimulatedNodeId rebuildSubtree(SimulatedNodeId node);
    void processEnded(std::int32_t pid) { locked()->processEnded(pid); }
    void processRestarted(std::int32_t pid);

    // --- Timeline --------------------------------------------------------------------------------
    // Runs the mutation (outside the lock) once the clock reaches `monotonicTime`: during a sleep of
    // a FakeClock, otherwise at the next call made at or after that time.
    void scheduleAt(double monotonicTime, Mutation mutation);
    void scheduleAfter(double seconds, Mutation mutation);

    // --- Call log --------------------------------------------------------------------------------
    std::vector<CallRecord> calls() const;
    std::uint64_t callCount(Call call) const;
    std::uint64_t totalCalls() const;
    void clearCalls();
    // The detailed log records calls only while enabled (off at creation); counters always count.
    void setCallLogEnabled(bool enabled);

private:
    struct Target;
    // The store behind the lock, for one call: locked()->setLatency(node, seconds).
    template <typename Store> class Locked {
    public:
        Locked(std::mutex& mutex, Store& store) : lock_(mutex), store_(store) {}
        Store* operator->() const { return &store_; }

    private:
        std::lock_guard<std::mutex> lock_;
        Store& store_;
    };
    Locked<SimulatedElementStore> locked() { return {mutex_, store_}; }
    Locked<const SimulatedElementStore> locked() const { return {mutex_, store_}; }

    // Under the lock.
    AXError resolve(const SimulatedElementHandle& handle, Target& target) const;
    std::optional<SimulatedAttribute> systemWideAttribute(std::string_view name) const;
    // The action, or the write, on a live node: the handler runs once the lock (held on entry) is let go.
    AXError perform(SimulatedNodeId node, std::string_view action, std::unique_lock<std::mutex>& lock);
    AXError write(SimulatedNodeId node, std::string_view attribute, const AXValue& value,
                  std::unique_lock<std::mutex>& lock);
    // A write without a handler of its own.
    AXError writeDefault(SimulatedNodeId node, std::string_view name, const AXValue& value);
    void logCall(Call call, const SimulatedElementHandle* handle, std::span<const std::string> names,
                 float timeout = 0);

    // Outside the lock.
    // Logs and counts the call and charges its cost on the clock (running mutations that fall due);
    // answers illegalArgument for a handle of another backend and cannotComplete on a timeout.
    AXError begin(Call call, const AXHandle& element, std::span<const std::string> names);
    // begin, then takes the lock and finds the element the handle names.
    AXError enter(Call call, const AXHandle& element, std::span<const std::string> names,
                  std::unique_lock<std::mutex>& lock, Target& target);
    void applyDue();

    mutable std::mutex mutex_;
    std::shared_ptr<Clock> clock_;
    FakeClock* fakeClock_ = nullptr;
    SimulatedElementStore store_;
    std::multimap<double, Mutation> timeline_;
    BatchBehaviour defaultBatch_ = BatchBehaviour::normal;
    double callCost_ = 0;
    float processTimeout_ = 0;
    bool trusted_ = true;
    int trustPrompts_ = 0;
    bool logEnabled_ = false;
    std::vector<CallRecord> log_;
    std::array<std::uint64_t, callKinds> counts_{};
};

} // namespace kestrio::Platform
