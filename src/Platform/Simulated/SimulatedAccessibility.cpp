/*
 * Implements the accessibility calls over a simulated element store, with simulated time and a
 * record of every call. Each element call goes through enter: begin logs the call, charges its
 * cost to a FakeClock and applies due timeline mutations, all without mutex_; enter then takes the
 * lock and resolves the handle to a Target against the store as it now stands. Reads answer from
 * the store; writes and actions go to a node's own handler, run outside the lock, or to the
 * defaults for focus, text entry, menus and window raising. Mutations queued by scheduleAt run
 * from applyDue when their time arrives.
 */
#include "Platform/Simulated/SimulatedAccessibility.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAppearance.h"
#include "Platform/Simulated/SimulatedFocus.h"
#include "Platform/Simulated/SimulatedHitTest.h"
#include "Platform/Simulated/SimulatedMenus.h"
#include "Platform/Simulated/SimulatedScrolling.h"
#include "Platform/Simulated/SimulatedTextEntry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrio::Platform {

namespace {

bool isMenuItemRole(std::string_view role) {
    return role == AXRole::menuItem || role == AXRole::menuBarItem;
}

// Turns strings into an array of text values; an empty list gives an empty array, which is what a
// system-wide element answers for actions.
AXValue textArray(const std::vector<std::string>& texts) {
    std::vector<AXValue> items;
    items.reserve(texts.size());
    for (const auto& text : texts) {
        items.push_back(AXValue::ofText(text));
    }
    return AXValue::ofArray(std::move(items));
}

// What a found attribute answers a single read or a settable check.
AXError answer(const std::optional<SimulatedAttribute>& found) {
    // A present attribute carries its own error, so a node can answer, for example, noValue for an
    // attribute it has; only an absent one gives attributeUnsupported.
    return found ? found->error : AXError::attributeUnsupported;
}

} // namespace

// The element a handle names at the time of a call.
struct SimulatedAccessibility::Target {
    // Left at zero for the system-wide element, which only sets the flag.
    SimulatedNodeId node = 0;
    std::int32_t pid = 0;
    bool systemWide = false;
};

// fakeClock_ is null unless the clock is a FakeClock; then calls charge no time and scheduled
// mutations get no clock event.
SimulatedAccessibility::SimulatedAccessibility(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), fakeClock_(dynamic_cast<FakeClock*>(clock_.get())), store_(this) {}

SimulatedAccessibility::~SimulatedAccessibility() = default;

// --- Accessibility ---------------------------------------------------------------------------------

bool SimulatedAccessibility::isProcessTrusted(bool prompt) {
    // Prompts are counted only while untrusted and only when one is asked for; this call is
    // neither logged nor charged.
    std::lock_guard lock(mutex_);
    if (!trusted_ && prompt) {
        ++trustPrompts_;
    }
    return trusted_;
}

AXHandle SimulatedAccessibility::createApplication(std::int32_t pid) {
    return store_.applicationHandle(pid);
}

AXHandle SimulatedAccessibility::createSystemWide() {
    return store_.systemWideHandle();
}

bool SimulatedAccessibility::equal(const AXHandle& a, const AXHandle& b) const {
    // Handles not made by the store compare by body identity. Kinds never match across, so an
    // application handle is not equal to a handle on its root node.
    const SimulatedElementHandle* left = store_.handleBody(a);
    const SimulatedElementHandle* right = store_.handleBody(b);
    if (!left || !right) {
        return a.body() == b.body();
    }
    if (left->kind != right->kind) {
        return false;
    }
    switch (left->kind) {
    case SimulatedElementHandle::Kind::node:
        return left->node == right->node;
    case SimulatedElementHandle::Kind::application:
        return left->pid == right->pid;
    case SimulatedElementHandle::Kind::systemWide:
        return true;
    }
    return false;
}

std::size_t SimulatedAccessibility::hash(const AXHandle& element) const {
    // Agrees with equal: same kind and key give the same hash; application hashes are set apart
    // from node hashes by a fixed constant.
    const SimulatedElementHandle* handle = store_.handleBody(element);
    if (!handle) {
        return std::hash<const void*>()(element.body());
    }
    switch (handle->kind) {
    case SimulatedElementHandle::Kind::node:
        return std::hash<SimulatedNodeId>()(handle->node);
    case SimulatedElementHandle::Kind::application:
        return std::hash<std::int64_t>()(handle->pid) ^ 0x9e3779b97f4a7c15ULL;
    case SimulatedElementHandle::Kind::systemWide:
        return 0x51ed270b27ULL;
    }
    return 0;
}

AXError SimulatedAccessibility::copyAttributeValue(const AXHandle& element, std::string_view attribute,
                                                   AXValue& value) {
    // Copied so the name can go to enter and the call log as a one-element span.
    const std::string name(attribute);
    // Deferred: begin must run unlocked because advancing the clock and applying mutations take
    // mutex_ themselves; enter locks it afterwards.
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::copyAttribute, element, {&name, 1}, lock, target);
        error != AXError::success) {
        return error;
    }
    // The system-wide element answers only its role, the focused element and the focused
    // application.
    std::optional<SimulatedAttribute> found =
        target.systemWide ? systemWideAttribute(attribute) : store_.lookup(target.node, attribute);
    if (answer(found) != AXError::success) {
        return answer(found);
    }
    value = std::move(found->value);
    return AXError::success;
}

AXError SimulatedAccessibility::copyMultipleAttributeValues(const AXHandle& element,
                                                            std::span<const std::string> attributes,
                                                            AXCopyOptions options, AXValue& values) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::copyMultiple, element, attributes, lock, target);
        error != AXError::success) {
        return error;
    }
    // The system-wide element cannot do a batch read.
    if (target.systemWide) {
        return AXError::cannotComplete;
    }
    // A node's own setting wins over the default. With dropLastSlot, asking for three names
    // returns two values, the last one missing.
    const BatchBehaviour behaviour = store_.node(target.node)->batch.value_or(defaultBatch_);
    if (behaviour == BatchBehaviour::failWholeCall) {
        return AXError::cannotComplete;
    }
    std::vector<AXValue> slots;
    // With stopOnError the first failing attribute ends the read; readAttributes decides what the
    // slots hold otherwise.
    if (const AXError error =
            store_.readAttributes(target.node, attributes, options == AXCopyOptions::stopOnError, slots);
        error != AXError::success) {
        return error;
    }
    if (behaviour == BatchBehaviour::dropLastSlot && !slots.empty()) {
        slots.pop_back();
    }
    values = AXValue::ofArray(std::move(slots));
    return AXError::success;
}

AXError SimulatedAccessibility::isAttributeSettable(const AXHandle& element, std::string_view attribute,
                                                    bool& settable) {
    const std::string name(attribute);
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::isSettable, element, {&name, 1}, lock, target);
        error != AXError::success) {
        return error;
    }
    // Nothing on the system-wide element is settable, so it answers attributeUnsupported through
    // answer.
    const std::optional<SimulatedAttribute> found =
        target.systemWide ? std::nullopt : store_.lookup(target.node, attribute);
    if (answer(found) != AXError::success) {
        return answer(found);
    }
    settable = found->settable;
    return AXError::success;
}

AXError SimulatedAccessibility::copyAttributeNames(const AXHandle& element, AXValue& names) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::attributeNames, element, {}, lock, target);
        error != AXError::success) {
        return error;
    }
    if (target.systemWide) {
        // A fixed list matching the attributes systemWideAttribute answers.
        names = textArray({std::string(AXAttribute::role), std::string(AXAttribute::focusedUIElement),
                           std::string(AXAttribute::focusedApplication)});
        return AXError::success;
    }
    const SimulatedNode& n = *store_.node(target.node);
    // A canned reply overrides the node's real names; names is written only when the canned error
    // is success, and that error is returned either way.
    if (n.attributeNamesReply) {
        if (n.attributeNamesReply->first == AXError::success) {
            names = n.attributeNamesReply->second;
        }
        return n.attributeNamesReply->first;
    }
    names = textArray(store_.attributeNames(target.node));
    return AXError::success;
}

AXError SimulatedAccessibility::copyParameterizedAttributeNames(const AXHandle& element, AXValue& names) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::parameterizedAttributeNames, element, {}, lock, target);
        error != AXError::success) {
        return error;
    }
    names = textArray(target.systemWide ? std::vector<std::string>{}
                                        : store_.node(target.node)->parameterizedNames);
    return AXError::success;
}

AXError SimulatedAccessibility::copyActionNames(const AXHandle& element, AXValue& names) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::actionNames, element, {}, lock, target);
        error != AXError::success) {
        return error;
    }
    if (target.systemWide) {
        names = textArray({});
        return AXError::success;
    }
    const SimulatedNode& n = *store_.node(target.node);
    // Same canned-reply rule as for attribute names.
    if (n.actionNamesReply) {
        if (n.actionNamesReply->first == AXError::success) {
            names = n.actionNamesReply->second;
        }
        return n.actionNamesReply->first;
    }
    names = textArray(n.actions);
    return AXError::success;
}

AXError SimulatedAccessibility::setAttributeValue(const AXHandle& element, std::string_view attribute,
                                                  const AXValue& value) {
    const std::string name(attribute);
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::setAttribute, element, {&name, 1}, lock, target);
        error != AXError::success) {
        return error;
    }
    // The system-wide element takes no writes.
    if (target.systemWide) {
        return AXError::attributeUnsupported;
    }
    return write(target.node, attribute, value, lock);
}

AXError SimulatedAccessibility::write(SimulatedNodeId node, std::string_view attribute, const AXValue& value,
                                      std::unique_lock<std::mutex>& lock) {
    // The attribute must exist with a success error and be settable; an existing but read-only one
    // gives failure.
    const std::optional<SimulatedAttribute> found = store_.lookup(node, attribute);
    if (answer(found) != AXError::success) {
        return answer(found);
    }
    if (!found->settable) {
        return AXError::failure;
    }
    const SimulatedNode& n = *store_.node(node);
    if (const auto handler = n.writeHandlers.find(attribute); handler != n.writeHandlers.end()) {
        // The handler is copied before unlocking because the node may change or vanish while it
        // runs. It runs unlocked so it can call back in, for example through writeByDefault; a
        // NodeGone it throws becomes invalidUIElement. The default path keeps the lock held.
        const WriteHandler write = handler->second;
        lock.unlock();
        try {
            return write(*this, node, value);
        } catch (const NodeGone&) {
            return AXError::invalidUIElement;
        }
    }
    return writeDefault(node, attribute, value);
}

AXError SimulatedAccessibility::performAction(const AXHandle& element, std::string_view action) {
    const std::string name(action);
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::performAction, element, {&name, 1}, lock, target);
        error != AXError::success) {
        return error;
    }
    if (target.systemWide) {
        return AXError::actionUnsupported;
    }
    return perform(target.node, action, lock);
}

AXError SimulatedAccessibility::perform(SimulatedNodeId node, std::string_view action,
                                        std::unique_lock<std::mutex>& lock) {
    // Everything needed after the handler is copied first, since the node reference may no longer
    // be valid once the lock is released.
    const SimulatedNode& n = *store_.node(node);
    if (!n.hasAction(action)) {
        return AXError::actionUnsupported;
    }
    const std::string role(n.role());
    const std::int32_t pid = n.pid;
    const SimulatedNodeId submenu = n.submenu;
    const SimulatedNodeId primaryParent = n.parent;
    ActionHandler handler;
    if (const auto found = n.actionHandlers.find(action); found != n.actionHandlers.end()) {
        handler = found->second;
    }
    // Released because the handler and the default menu and window helpers each take mutex_.
    lock.unlock();

    AXError result = AXError::success;
    if (handler) {
        try {
            result = handler(*this, node);
        } catch (const NodeGone&) {
            result = AXError::invalidUIElement;
        }
    } else if (action == AXAction::press && submenu != 0) {
        openSubmenu(node);
    } else if (action == AXAction::cancel) {
        closeSubmenu(role == AXRole::menu ? primaryParent : node);
    } else if (action == AXAction::raise && role == AXRole::window) {
        raiseWindow(node);
    }
    // Choosing a command ends the menu session, as it does for a person.
    if (result == AXError::success && action == AXAction::press && submenu == 0 && isMenuItemRole(role)) {
        closeMenus(pid);
    }
    return result;
}

AXError SimulatedAccessibility::setMessagingTimeout(const AXHandle& element, float seconds) {
    std::lock_guard lock(mutex_);
    const SimulatedElementHandle* handle = store_.handleBody(element);
    // Logged before the check, so rejected calls still count. NaN and negatives fail the check;
    // zero is accepted and means fall back to the process or default timeout in begin.
    logCall(Call::setTimeout, handle, {}, seconds);
    if (!handle || !(seconds >= 0) || !std::isfinite(seconds)) {
        return AXError::illegalArgument;
    }
    // The system-wide handle sets the timeout for the whole process rather than its own.
    if (handle->kind == SimulatedElementHandle::Kind::systemWide) {
        processTimeout_ = seconds;
    } else {
        handle->timeout = seconds;
    }
    return AXError::success;
}

AXError SimulatedAccessibility::getPid(const AXHandle& element, std::int32_t& pid) {
    // Skips enter, so it is neither charged nor resolved against the store.
    std::lock_guard lock(mutex_);
    const SimulatedElementHandle* handle = store_.handleBody(element);
    logCall(Call::getPid, handle, {});
    // The pid travels in the handle, so even an element that is gone still tells it.
    if (!handle || handle->kind == SimulatedElementHandle::Kind::systemWide) {
        return AXError::illegalArgument;
    }
    pid = handle->pid;
    return AXError::success;
}

AXError SimulatedAccessibility::copyElementAtPosition(const AXHandle& element, float x, float y,
                                                      AXHandle& found) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::elementAtPosition, element, {}, lock, target);
        error != AXError::success) {
        return error;
    }
    // Checked after enter, so a call with non-finite coordinates is still logged and charged.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return AXError::illegalArgument;
    }
    // The system-wide element searches every application; any other element limits the search to
    // its own process.
    const std::optional<SimulatedNodeId> hit = SimulatedHitTest(store_).elementAt(
        x, y, target.systemWide ? std::nullopt : std::optional(target.pid));
    if (!hit) {
        return AXError::noValue;
    }
    found = store_.handle(*hit);
    return AXError::success;
}

// --- The exchange ------------------------------------------------------------------------------------

AXError SimulatedAccessibility::begin(Call call, const AXHandle& element,
                                      std::span<const std::string> names) {
    // Cost is callCost_ plus the latency of the resolved node, an application counting its root's.
    // The timeout is the handle's if positive, else the process's, else the default. With cost
    // 0.01 plus latency 2 against a timeout of 1, the clock moves 1 second and the call fails with
    // cannotComplete.
    double cost = 0;
    double timeout = 0;
    {
        std::lock_guard lock(mutex_);
        const SimulatedElementHandle* handle = store_.handleBody(element);
        logCall(call, handle, names);
        // An unknown handle is still logged and counted, but charges no time.
        if (!handle) {
            return AXError::illegalArgument;
        }
        cost = callCost_;
        Target probe;
        if (resolve(*handle, probe) == AXError::success && !probe.systemWide) {
            cost += store_.node(probe.node)->latency;
        }
        timeout = handle->timeout > 0   ? handle->timeout
                  : processTimeout_ > 0 ? processTimeout_
                                        : defaultMessagingTimeout;
    }
    // A cost equal to the timeout still succeeds.
    const bool timedOut = cost > timeout;
    const double charged = timedOut ? timeout : cost;
    // Advancing fires clock events, which may call applyDue and take mutex_, so no lock is held
    // here.
    if (fakeClock_ && charged > 0) {
        fakeClock_->advance(charged);
    }
    // Also covers mutations due without a FakeClock, where nothing else would apply them.
    applyDue();
    return timedOut ? AXError::cannotComplete : AXError::success;
}

AXError SimulatedAccessibility::enter(Call call, const AXHandle& element, std::span<const std::string> names,
                                      std::unique_lock<std::mutex>& lock, Target& target) {
    if (const AXError error = begin(call, element, names); error != AXError::success) {
        return error;
    }
    // Resolving after begin means an element removed by a mutation during the call's own latency
    // is reported gone. The lock stays held whatever resolve returns; it is taken only when begin
    // succeeds.
    lock.lock();
    return resolve(*store_.handleBody(element), target);
}

// An application with no live root gives cannotComplete, a removed node invalidUIElement; a node's
// pid is taken from the node, not the handle.
AXError SimulatedAccessibility::resolve(const SimulatedElementHandle& handle, Target& target) const {
    switch (handle.kind) {
    case SimulatedElementHandle::Kind::systemWide:
        target.systemWide = true;
        return AXError::success;
    case SimulatedElementHandle::Kind::application: {
        const SimulatedNode* root = store_.liveRoot(handle.pid);
        if (!root) {
            return AXError::cannotComplete;
        }
        target.node = root->id;
        target.pid = handle.pid;
        return AXError::success;
    }
    case SimulatedElementHandle::Kind::node: {
        const SimulatedNode* n = store_.node(handle.node);
        if (!n) {
            return AXError::invalidUIElement;
        }
        target.node = handle.node;
        target.pid = n->pid;
        return AXError::success;
    }
    }
    return AXError::failure;
}

// Takes one mutation at a time under the lock and runs it unlocked, so mutations may use the
// locking methods and anything they schedule that is already due runs in this same loop, earliest
// first. A NodeGone from a mutation is dropped.
void SimulatedAccessibility::applyDue() {
    for (;;) {
        Mutation mutation;
        {
            std::lock_guard lock(mutex_);
            if (timeline_.empty() || timeline_.begin()->first > clock_->monotonicNow()) {
                return;
            }
            mutation = std::move(timeline_.begin()->second);
            timeline_.erase(timeline_.begin());
        }
        try {
            mutation(*this);
        } catch (const NodeGone&) {
        }
    }
}

// Role is always answered. With no focused application both focus attributes give noValue, and
// with a focused application but no focused element only focusedUIElement does.
std::optional<SimulatedAttribute> SimulatedAccessibility::systemWideAttribute(std::string_view name) const {
    if (name == AXAttribute::role) {
        return SimulatedAttribute{AXValue::ofText(std::string(AXRole::systemWide))};
    }
    if (name != AXAttribute::focusedUIElement && name != AXAttribute::focusedApplication) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> pid = store_.focusedApplication();
    const SimulatedElementStore::App* app = pid ? store_.app(*pid) : nullptr;
    if (app && name == AXAttribute::focusedApplication) {
        return SimulatedAttribute{AXValue::ofElement(store_.handle(app->root))};
    }
    if (const auto focused = app ? store_.focusedNode(*pid) : std::nullopt;
        focused && name == AXAttribute::focusedUIElement) {
        return SimulatedAttribute{AXValue::ofElement(store_.handle(*focused))};
    }
    return SimulatedAttribute{AXValue(), AXError::noValue};
}

AXError SimulatedAccessibility::writeDefault(SimulatedNodeId node, std::string_view name,
                                             const AXValue& value) {
    // Runs with mutex_ held. The value must be a boolean: true focuses, false blurs, and the
    // helper's own result is not passed on.
    if (name == AXAttribute::focused) {
        if (!value.asBoolean()) {
            return AXError::illegalArgument;
        }
        if (*value.asBoolean()) {
            SimulatedFocus(store_).focus(node);
        } else {
            SimulatedFocus(store_).blur(node);
        }
        return AXError::success;
    }
    // Replacing the selection needs a text value; a range goes to the text entry helper as given.
    if (name == AXAttribute::selectedText) {
        return value.asText() ? SimulatedTextEntry(store_).replaceSelection(node, *value.asText())
                              : AXError::illegalArgument;
    }
    if (name == AXAttribute::selectedTextRange) {
        return SimulatedTextEntry(store_).select(node, value);
    }
    return store_.write(node, name, value);
}

AXError SimulatedAccessibility::writeByDefault(SimulatedNodeId node, std::string_view name,
                                               const AXValue& value) {
    // A locking way in for write handlers, which run unlocked, to fall back to the default write.
    std::lock_guard lock(mutex_);
    return writeDefault(node, name, value);
}

// Moves the window to just before the first window among its siblings, leaving other children in
// place: children [toolbar, w1, w2] with w2 raised become [toolbar, w2, w1]. With no other window
// it goes to the end.
void SimulatedAccessibility::raiseWindow(SimulatedNodeId window) {
    std::lock_guard lock(mutex_);
    const SimulatedNode* windowNode = store_.node(window);
    SimulatedNode* parentNode = windowNode ? store_.node(windowNode->parent) : nullptr;
    if (!parentNode) {
        return;
    }
    auto& siblings = parentNode->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    const auto firstWindow = std::find_if(siblings.begin(), siblings.end(), [&](SimulatedNodeId id) {
        return store_.node(id) && store_.node(id)->role() == AXRole::window;
    });
    siblings.insert(firstWindow, window);
}

// --- SimulatedUserInterface ------------------------------------------------------------------------

std::optional<SimulatedNodeId> SimulatedAccessibility::hitTest(double x, double y,
                                                               std::optional<std::int32_t> pid) const {
    // These serve the simulated user rather than accessibility clients: no call log, no cost and
    // no timeline.
    std::lock_guard lock(mutex_);
    return SimulatedHitTest(store_).elementAt(x, y, pid);
}

SimulatedAppLook SimulatedAccessibility::look(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    return SimulatedAppearance(store_).look(pid);
}

bool SimulatedAccessibility::focus(SimulatedNodeId node) {
    std::lock_guard lock(mutex_);
    return SimulatedFocus(store_).focus(node);
}

std::optional<SimulatedNodeId> SimulatedAccessibility::menuHitTest(double x, double y) const {
    std::lock_guard lock(mutex_);
    return SimulatedHitTest(store_).menuElementAt(x, y);
}

std::optional<SimulatedUserInterface::ElementView>
SimulatedAccessibility::element(SimulatedNodeId node) const {
    std::lock_guard lock(mutex_);
    const SimulatedNode* n = store_.node(node);
    if (!n) {
        return std::nullopt;
    }
    // Reads the stored attribute directly, ignoring handlers and the attribute's error; a
    // non-numeric value gives nothing.
    const auto number = [&](std::string_view name) -> std::optional<double> {
        const auto found = n->attributes.find(name);
        return found == n->attributes.end() ? std::nullopt : found->second.value.asDouble();
    };
    ElementView view;
    view.pid = n->pid;
    view.role = n->role();
    view.frame = n->frame();
    view.parent = n->parent;
    // A window is its own window; any other element reports its enclosing window, or 0 when it has
    // none.
    view.window = view.role == AXRole::window ? node : store_.windowOf(*n).value_or(0);
    view.actions = n->actions;
    // Focusable means the node has a focused attribute at all, whatever its value.
    view.focusable = n->attributes.count(AXAttribute::focused) > 0;
    view.value = number(AXAttribute::value);
    view.minValue = number(AXAttribute::minValue);
    view.maxValue = number(AXAttribute::maxValue);
    return view;
}

AXError SimulatedAccessibility::perform(SimulatedNodeId node, std::string_view action) {
    // Checks the node is alive first, as no handle resolution has done so.
    std::unique_lock lock(mutex_);
    if (!store_.isAlive(node)) {
        return AXError::invalidUIElement;
    }
    return perform(node, action, lock);
}

AXError SimulatedAccessibility::setValue(SimulatedNodeId node, std::string_view attribute,
                                         const AXValue& value) {
    std::unique_lock lock(mutex_);
    if (!store_.isAlive(node)) {
        return AXError::invalidUIElement;
    }
    return write(node, attribute, value, lock);
}

bool SimulatedAccessibility::scroll(SimulatedNodeId node, double dx, double dy) {
    std::lock_guard lock(mutex_);
    return SimulatedScrolling(store_).scroll(node, dx, dy);
}

bool SimulatedAccessibility::moveFocus(bool backwards) {
    std::lock_guard lock(mutex_);
    return SimulatedFocus(store_).moveFocus(backwards);
}

bool SimulatedAccessibility::insertText(std::string_view text) {
    std::lock_guard lock(mutex_);
    return SimulatedTextEntry(store_).insertText(text);
}

bool SimulatedAccessibility::editText(TextEdit edit) {
    std::lock_guard lock(mutex_);
    return SimulatedTextEntry(store_).edit(edit);
}

std::optional<std::string> SimulatedAccessibility::selectedText() const {
    std::lock_guard lock(mutex_);
    return SimulatedTextEntry::selectedText(store_);
}

void SimulatedAccessibility::openSubmenu(SimulatedNodeId item) {
    std::lock_guard lock(mutex_);
    SimulatedMenus(store_).open(item);
}

void SimulatedAccessibility::closeSubmenu(SimulatedNodeId item) {
    std::lock_guard lock(mutex_);
    SimulatedMenus(store_).close(item);
}

void SimulatedAccessibility::closeMenus(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    SimulatedMenus(store_).closeAll(pid);
}

// --- Building ----------------------------------------------------------------------------------------

void SimulatedAccessibility::setDefaultBatchBehaviour(BatchBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    defaultBatch_ = behaviour;
}

void SimulatedAccessibility::setCallCost(double seconds) {
    std::lock_guard lock(mutex_);
    callCost_ = seconds;
}

void SimulatedAccessibility::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

int SimulatedAccessibility::trustPrompts() const {
    std::lock_guard lock(mutex_);
    return trustPrompts_;
}

// --- Reading the model -------------------------------------------------------------------------------

std::optional<SimulatedNodeId> SimulatedAccessibility::nodeOf(const AXHandle& element) const {
    std::lock_guard lock(mutex_);
    const SimulatedElementHandle* handle = store_.handleBody(element);
    if (!handle || handle->kind == SimulatedElementHandle::Kind::systemWide) {
        return std::nullopt;
    }
    if (handle->kind == SimulatedElementHandle::Kind::node) {
        return handle->node;
    }
    return store_.appRoot(handle->pid);
}

float SimulatedAccessibility::messagingTimeoutOf(const AXHandle& element) const {
    std::lock_guard lock(mutex_);
    const SimulatedElementHandle* handle = store_.handleBody(element);
    return handle ? handle->timeout : 0;
}

float SimulatedAccessibility::processMessagingTimeout() const {
    std::lock_guard lock(mutex_);
    return processTimeout_;
}

// --- Liveness ----------------------------------------------------------------------------------------

SimulatedNodeId SimulatedAccessibility::rebuildSubtree(SimulatedNodeId node) {
    std::lock_guard lock(mutex_);
    // The process's menus are closed before its subtree is rebuilt.
    SimulatedMenus(store_).closeAll(store_.liveNode(node).pid);
    return store_.rebuildSubtree(node);
}

void SimulatedAccessibility::processRestarted(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    SimulatedMenus(store_).closeAll(pid);
    store_.processRestarted(pid);
}

// --- Timeline ----------------------------------------------------------------------------------------

void SimulatedAccessibility::scheduleAt(double monotonicTime, Mutation mutation) {
    {
        // The mutation always joins timeline_. With a FakeClock a clock event is also registered,
        // so it applies when virtual time reaches it even if no call is made in between.
        std::lock_guard lock(mutex_);
        timeline_.emplace(monotonicTime, std::move(mutation));
    }
    // The event holds only a weak reference, so one firing after this object is destroyed does
    // nothing. An object not owned by a shared_ptr registers no event and applies its mutations
    // only on the next call.
    const std::weak_ptr<SimulatedAccessibility> self = weak_from_this();
    if (fakeClock_ && !self.expired()) {
        fakeClock_->scheduleAt(monotonicTime, [self] {
            if (const auto alive = self.lock()) {
                alive->applyDue();
            }
        });
    }
}

void SimulatedAccessibility::scheduleAfter(double seconds, Mutation mutation) {
    // Relative to the clock's current reading, whatever kind of clock it is.
    scheduleAt(clock_->monotonicNow() + seconds, std::move(mutation));
}

// --- Call log ----------------------------------------------------------------------------------------

void SimulatedAccessibility::logCall(Call call, const SimulatedElementHandle* handle,
                                     std::span<const std::string> names, float timeout) {
    // Counts are kept even with the log off. Callers hold mutex_.
    ++counts_[static_cast<std::size_t>(call)];
    if (!logEnabled_) {
        return;
    }
    CallRecord record;
    record.call = call;
    if (handle) {
        Target target;
        // An application handle records its root node; a handle that no longer resolves records
        // its own node field.
        record.node = resolve(*handle, target) == AXError::success ? target.node : handle->node;
        record.pid = handle->pid;
        record.handle = handle->serial;
    }
    record.names.assign(names.begin(), names.end());
    record.timeout = timeout;
    // Taken before begin charges the call's cost, so the time is the moment the call started.
    record.time = clock_->monotonicNow();
    log_.push_back(std::move(record));
}

std::vector<SimulatedAccessibility::CallRecord> SimulatedAccessibility::calls() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::uint64_t SimulatedAccessibility::callCount(Call call) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<std::size_t>(call)];
}

std::uint64_t SimulatedAccessibility::totalCalls() const {
    std::lock_guard lock(mutex_);
    std::uint64_t total = 0;
    for (const std::uint64_t count : counts_) {
        total += count;
    }
    return total;
}

void SimulatedAccessibility::clearCalls() {
    // Clears the counts as well as the records, so totalCalls starts again from zero.
    std::lock_guard lock(mutex_);
    log_.clear();
    counts_.fill(0);
}

void SimulatedAccessibility::setCallLogEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    logEnabled_ = enabled;
}

} // namespace kestrio::Platform
