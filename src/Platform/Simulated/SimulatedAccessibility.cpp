#include "Platform/Simulated/SimulatedAccessibility.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/FakeClock.h"
#include "Text/Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace kestrio::Platform {

namespace {

// Attributes a node may answer without storing them, in the order they are listed.
constexpr std::array<std::string_view, 8> derivedAttributes = {
    AXAttribute::children,
    AXAttribute::parent,
    AXAttribute::window,
    AXAttribute::windows,
    AXAttribute::menuBar,
    AXAttribute::focusedUIElement,
    AXAttribute::numberOfCharacters,
    AXAttribute::selectedText,
};

bool isDerivedName(std::string_view name) {
    return std::find(derivedAttributes.begin(), derivedAttributes.end(), name) != derivedAttributes.end();
}

std::atomic<std::uint64_t> nextHandleSerial{1};

// The byte offset at which `units` UTF-16 code units of the text end (never inside a code point).
std::size_t byteOffsetOfUnits(std::string_view text, std::int64_t units) {
    std::int64_t counted = 0;
    std::size_t index = 0;
    while (index < text.size() && counted < units) {
        counted += Text::nextCodePoint(text, index) > 0xFFFF ? 2 : 1;
    }
    return index;
}

// A node's stored attributes, in the order they were first set. A node holds a handful, and every
// batched read asks for some twenty names, most of them absent: one pass over a short contiguous list
// (lengths compared first) answers that with no hashing and no pointer chasing. The interface is the
// subset of a map's that the backend uses.
class AttributeStore {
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
    SimulatedAttribute& operator[](std::string name) {
        if (const auto found = find(name); found != end()) {
            return found->second;
        }
        return entries_.emplace_back(std::move(name), SimulatedAttribute{}).second;
    }
    void emplace(std::string name, SimulatedAttribute attribute) {
        if (find(name) == end()) {
            entries_.emplace_back(std::move(name), std::move(attribute));
        }
    }
    void erase(const_iterator at) { entries_.erase(at); }

private:
    std::vector<Entry> entries_;
};

std::optional<Rect> frameOf(const AttributeStore& attributes) {
    const auto position = attributes.find(AXAttribute::position);
    const auto size = attributes.find(AXAttribute::size);
    if (position == attributes.end() || size == attributes.end()) {
        return std::nullopt;
    }
    const Point* origin = position->second.value.asPoint();
    const Size* extent = size->second.value.asSize();
    if (!origin || !extent || position->second.error != AXError::success ||
        size->second.error != AXError::success) {
        return std::nullopt;
    }
    return Rect{*origin, *extent};
}

bool contains(const Rect& frame, double x, double y) {
    return x >= frame.origin.x && y >= frame.origin.y && x < frame.origin.x + frame.size.width &&
           y < frame.origin.y + frame.size.height;
}

bool isMenuItemRole(std::string_view role) {
    return role == AXRole::menuItem || role == AXRole::menuBarItem;
}

AXValue textArray(const std::vector<std::string>& texts) {
    std::vector<AXValue> items;
    items.reserve(texts.size());
    for (const auto& text : texts) {
        items.push_back(AXValue::ofText(text));
    }
    return AXValue::ofArray(std::move(items));
}

} // namespace

struct SimulatedAccessibility::Node {
    SimulatedNodeId id = 0;
    std::int32_t pid = 0;
    bool alive = true;
    SimulatedNodeId parent = 0;
    std::vector<SimulatedNodeId> children;
    // Every node whose primary parent this is, listed as a child or not (a closed submenu, a row
    // of a collapsed outline), in creation order.
    std::vector<SimulatedNodeId> owned;
    AttributeStore attributes;
    std::vector<std::string> actions;
    std::map<std::string, ActionHandler, std::less<>> actionHandlers;
    std::map<std::string, WriteHandler, std::less<>> writeHandlers;
    std::vector<std::string> parameterizedNames;
    std::optional<std::pair<AXError, AXValue>> attributeNamesReply;
    std::optional<std::pair<AXError, AXValue>> actionNamesReply;
    std::optional<BatchBehaviour> batch;
    double latency = 0;
    SimulatedNodeId submenu = 0;

    std::string_view role() const {
        const auto found = attributes.find(AXAttribute::role);
        if (found == attributes.end() || !found->second.value.asText()) {
            return {};
        }
        return *found->second.value.asText();
    }
};

struct SimulatedAccessibility::App {
    SimulatedNodeId root = 0;
    SimulatedNodeId focused = 0;
    std::vector<SimulatedNodeId> openItems; // items whose submenu is open, outermost first
};

class SimulatedAccessibility::Handle final : public AXHandleBody {
public:
    enum class Kind { node, application, systemWide };

    Handle(const void* owner, Kind kind, SimulatedNodeId node, std::int32_t pid)
        : AXHandleBody(owner), kind(kind), node(node), pid(pid), serial(nextHandleSerial++) {}

    const Kind kind;
    const SimulatedNodeId node;
    const std::int32_t pid;
    const std::uint64_t serial;
    mutable float timeout = 0; // guarded by the backend's lock
};

struct SimulatedAccessibility::Target {
    SimulatedNodeId node = 0;
    std::int32_t pid = 0;
    bool systemWide = false;
};

std::int64_t SimulatedAccessibility::utf16Length(std::string_view text) {
    std::int64_t units = 0;
    for (std::size_t index = 0; index < text.size();) {
        units += Text::nextCodePoint(text, index) > 0xFFFF ? 2 : 1;
    }
    return units;
}

SimulatedAccessibility::SimulatedAccessibility(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), fakeClock_(dynamic_cast<FakeClock*>(clock_.get())) {}

SimulatedAccessibility::~SimulatedAccessibility() = default;

// --- Accessibility ---------------------------------------------------------------------------------

bool SimulatedAccessibility::isProcessTrusted(bool prompt) {
    std::lock_guard lock(mutex_);
    if (!trusted_ && prompt) {
        ++trustPrompts_;
    }
    return trusted_;
}

AXHandle SimulatedAccessibility::createApplication(std::int32_t pid) {
    return AXHandle(std::make_shared<Handle>(this, Handle::Kind::application, 0, pid));
}

AXHandle SimulatedAccessibility::createSystemWide() {
    return AXHandle(std::make_shared<Handle>(this, Handle::Kind::systemWide, 0, 0));
}

bool SimulatedAccessibility::equal(const AXHandle& a, const AXHandle& b) const {
    const Handle* left = ours(a);
    const Handle* right = ours(b);
    if (!left || !right) {
        return a.body() == b.body();
    }
    if (left->kind != right->kind) {
        return false;
    }
    switch (left->kind) {
    case Handle::Kind::node:
        return left->node == right->node;
    case Handle::Kind::application:
        return left->pid == right->pid;
    case Handle::Kind::systemWide:
        return true;
    }
    return false;
}

std::size_t SimulatedAccessibility::hash(const AXHandle& element) const {
    const Handle* handle = ours(element);
    if (!handle) {
        return std::hash<const void*>()(element.body());
    }
    switch (handle->kind) {
    case Handle::Kind::node:
        return std::hash<SimulatedNodeId>()(handle->node);
    case Handle::Kind::application:
        return std::hash<std::int64_t>()(handle->pid) ^ 0x9e3779b97f4a7c15ULL;
    case Handle::Kind::systemWide:
        return 0x51ed270b27ULL;
    }
    return 0;
}

AXError SimulatedAccessibility::copyAttributeValue(const AXHandle& element, std::string_view attribute,
                                                   AXValue& value) {
    const std::string name(attribute);
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::copyAttribute, element, {&name, 1}, lock, target);
        error != AXError::success) {
        return error;
    }
    std::optional<SimulatedAttribute> found;
    if (target.systemWide) {
        if (attribute == AXAttribute::role) {
            found = SimulatedAttribute{AXValue::ofText(std::string(AXRole::systemWide))};
        } else if (attribute == AXAttribute::focusedUIElement ||
                   attribute == AXAttribute::focusedApplication) {
            found = SimulatedAttribute{AXValue(), AXError::noValue};
            const auto app = focusedPid_ ? apps_.find(*focusedPid_) : apps_.end();
            if (app != apps_.end() && attribute == AXAttribute::focusedApplication) {
                found = SimulatedAttribute{AXValue::ofElement(makeHandle(app->second.root))};
            } else if (app != apps_.end() && node(app->second.focused) && node(app->second.focused)->alive) {
                found = SimulatedAttribute{AXValue::ofElement(makeHandle(app->second.focused))};
            }
        }
    } else {
        found = lookup(target.node, attribute);
    }
    if (!found) {
        return AXError::attributeUnsupported;
    }
    if (found->error != AXError::success) {
        return found->error;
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
    if (target.systemWide) {
        return AXError::cannotComplete;
    }
    const Node& n = *node(target.node);
    const BatchBehaviour behaviour = n.batch.value_or(defaultBatch_);
    if (behaviour == BatchBehaviour::failWholeCall) {
        return AXError::cannotComplete;
    }
    std::vector<AXValue> slots;
    slots.reserve(attributes.size());
    for (const auto& name : attributes) {
        // As lookup() answers, but a stored value is copied once, straight into its slot.
        const auto stored = n.attributes.find(name);
        std::optional<SimulatedAttribute> computed;
        if (stored == n.attributes.end() && isDerivedName(name)) {
            computed = derived(target.node, name);
        }
        const SimulatedAttribute* found = stored != n.attributes.end() ? &stored->second
                                          : computed                   ? &*computed
                                                                       : nullptr;
        const AXError error = found ? found->error : AXError::attributeUnsupported;
        if (error != AXError::success && options == AXCopyOptions::stopOnError) {
            return error;
        }
        if (error != AXError::success) {
            slots.push_back(AXValue::ofError(error));
        } else if (computed) {
            slots.push_back(std::move(computed->value));
        } else {
            slots.push_back(found->value);
        }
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
    const std::optional<SimulatedAttribute> found =
        target.systemWide ? std::nullopt : lookup(target.node, attribute);
    if (!found) {
        return AXError::attributeUnsupported;
    }
    if (found->error != AXError::success) {
        return found->error;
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
        names = textArray({std::string(AXAttribute::role), std::string(AXAttribute::focusedUIElement),
                           std::string(AXAttribute::focusedApplication)});
        return AXError::success;
    }
    const Node& n = *node(target.node);
    if (n.attributeNamesReply) {
        if (n.attributeNamesReply->first == AXError::success) {
            names = n.attributeNamesReply->second;
        }
        return n.attributeNamesReply->first;
    }
    names = textArray(attributeNamesOf(target.node));
    return AXError::success;
}

AXError SimulatedAccessibility::copyParameterizedAttributeNames(const AXHandle& element, AXValue& names) {
    std::unique_lock lock(mutex_, std::defer_lock);
    Target target;
    if (const AXError error = enter(Call::parameterizedAttributeNames, element, {}, lock, target);
        error != AXError::success) {
        return error;
    }
    names = textArray(target.systemWide ? std::vector<std::string>{} : node(target.node)->parameterizedNames);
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
    const Node& n = *node(target.node);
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
    if (target.systemWide) {
        return AXError::attributeUnsupported;
    }
    const std::optional<SimulatedAttribute> found = lookup(target.node, attribute);
    if (!found) {
        return AXError::attributeUnsupported;
    }
    if (found->error != AXError::success) {
        return found->error;
    }
    if (!found->settable) {
        return AXError::failure;
    }
    const Node& n = *node(target.node);
    if (const auto handler = n.writeHandlers.find(attribute); handler != n.writeHandlers.end()) {
        const WriteHandler write = handler->second;
        lock.unlock();
        try {
            return write(*this, target.node, value);
        } catch (const NodeGone&) {
            return AXError::invalidUIElement;
        }
    }
    return writeDefault(target.node, attribute, value);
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
    const Node& n = *node(target.node);
    if (std::find(n.actions.begin(), n.actions.end(), action) == n.actions.end()) {
        return AXError::actionUnsupported;
    }
    const std::string role(n.role());
    const SimulatedNodeId submenu = n.submenu;
    const SimulatedNodeId primaryParent = n.parent;
    ActionHandler handler;
    if (const auto found = n.actionHandlers.find(action); found != n.actionHandlers.end()) {
        handler = found->second;
    }
    lock.unlock();

    AXError result = AXError::success;
    if (handler) {
        try {
            result = handler(*this, target.node);
        } catch (const NodeGone&) {
            result = AXError::invalidUIElement;
        }
    } else if (action == AXAction::press && submenu != 0) {
        openSubmenu(target.node);
    } else if (action == AXAction::cancel) {
        closeSubmenu(role == AXRole::menu ? primaryParent : target.node);
    } else if (action == AXAction::raise && role == AXRole::window) {
        std::lock_guard relock(mutex_);
        if (Node* parentNode = node(primaryParent)) {
            auto& siblings = parentNode->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), target.node), siblings.end());
            const auto firstWindow = std::find_if(siblings.begin(), siblings.end(), [&](SimulatedNodeId id) {
                return node(id) && node(id)->role() == AXRole::window;
            });
            siblings.insert(firstWindow, target.node);
        }
    }
    // Choosing a command ends the menu session, as it does for a person.
    if (result == AXError::success && action == AXAction::press && submenu == 0 && isMenuItemRole(role)) {
        closeMenus(target.pid);
    }
    return result;
}

AXError SimulatedAccessibility::setMessagingTimeout(const AXHandle& element, float seconds) {
    std::lock_guard lock(mutex_);
    const Handle* handle = ours(element);
    logCall(Call::setTimeout, handle, {}, seconds);
    if (!handle || !(seconds >= 0) || !std::isfinite(seconds)) {
        return AXError::illegalArgument;
    }
    if (handle->kind == Handle::Kind::systemWide) {
        processTimeout_ = seconds;
    } else {
        handle->timeout = seconds;
    }
    return AXError::success;
}

AXError SimulatedAccessibility::getPid(const AXHandle& element, std::int32_t& pid) {
    std::lock_guard lock(mutex_);
    const Handle* handle = ours(element);
    logCall(Call::getPid, handle, {});
    // The pid travels in the handle, so even an element that is gone still tells it.
    if (!handle || handle->kind == Handle::Kind::systemWide) {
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
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return AXError::illegalArgument;
    }
    const std::optional<SimulatedNodeId> hit =
        target.systemWide ? hitTest(x, y)
                          : hitTestIn(apps_.count(target.pid) ? apps_.at(target.pid).root : 0, x, y);
    if (!hit) {
        return AXError::noValue;
    }
    found = makeHandle(*hit);
    return AXError::success;
}

// --- The exchange ------------------------------------------------------------------------------------

AXError SimulatedAccessibility::begin(Call call, const AXHandle& element,
                                      std::span<const std::string> names) {
    double cost = 0;
    double timeout = 0;
    {
        std::lock_guard lock(mutex_);
        const Handle* handle = ours(element);
        logCall(call, handle, names);
        if (!handle) {
            return AXError::illegalArgument;
        }
        cost = callCost_;
        Target probe;
        if (resolve(*handle, probe) == AXError::success && !probe.systemWide) {
            cost += node(probe.node)->latency;
        }
        timeout = handle->timeout > 0   ? handle->timeout
                  : processTimeout_ > 0 ? processTimeout_
                                        : defaultMessagingTimeout;
    }
    const bool timedOut = cost > timeout;
    const double charged = timedOut ? timeout : cost;
    if (fakeClock_ && charged > 0) {
        fakeClock_->advance(charged);
    }
    applyDue();
    return timedOut ? AXError::cannotComplete : AXError::success;
}

void SimulatedAccessibility::logCall(Call call, const Handle* handle, std::span<const std::string> names,
                                     float timeout) {
    ++counts_[static_cast<std::size_t>(call)];
    if (!logEnabled_) {
        return;
    }
    CallRecord record;
    record.call = call;
    if (handle) {
        Target target;
        record.node = resolve(*handle, target) == AXError::success ? target.node : handle->node;
        record.pid = handle->pid;
        record.handle = handle->serial;
    }
    record.names.assign(names.begin(), names.end());
    record.timeout = timeout;
    record.time = clock_->monotonicNow();
    log_.push_back(std::move(record));
}

AXError SimulatedAccessibility::enter(Call call, const AXHandle& element, std::span<const std::string> names,
                                      std::unique_lock<std::recursive_mutex>& lock, Target& target) {
    if (const AXError error = begin(call, element, names); error != AXError::success) {
        return error;
    }
    lock.lock();
    return resolve(*ours(element), target);
}

AXError SimulatedAccessibility::resolve(const Handle& handle, Target& target) const {
    switch (handle.kind) {
    case Handle::Kind::systemWide:
        target.systemWide = true;
        return AXError::success;
    case Handle::Kind::application: {
        const auto app = apps_.find(handle.pid);
        if (app == apps_.end() || !node(app->second.root) || !node(app->second.root)->alive) {
            return AXError::cannotComplete;
        }
        target.node = app->second.root;
        target.pid = handle.pid;
        return AXError::success;
    }
    case Handle::Kind::node: {
        const Node* n = node(handle.node);
        if (!n || !n->alive) {
            return AXError::invalidUIElement;
        }
        target.node = handle.node;
        target.pid = n->pid;
        return AXError::success;
    }
    }
    return AXError::failure;
}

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

// --- Model helpers (under the lock) -----------------------------------------------------------------

SimulatedAccessibility::Node* SimulatedAccessibility::node(SimulatedNodeId id) {
    return id >= 1 && id <= nodes_.size() ? nodes_[id - 1].get() : nullptr;
}

const SimulatedAccessibility::Node* SimulatedAccessibility::node(SimulatedNodeId id) const {
    return id >= 1 && id <= nodes_.size() ? nodes_[id - 1].get() : nullptr;
}

SimulatedAccessibility::Node& SimulatedAccessibility::liveNode(SimulatedNodeId id) {
    Node* n = node(id);
    if (!n || !n->alive) {
        throw NodeGone("no live simulated element " + std::to_string(id));
    }
    return *n;
}

SimulatedNodeId SimulatedAccessibility::newNode(std::int32_t pid, std::string role) {
    auto created = std::make_unique<Node>();
    created->id = nodes_.size() + 1;
    created->pid = pid;
    if (!role.empty()) {
        created->attributes.emplace(std::string(AXAttribute::role),
                                    SimulatedAttribute{AXValue::ofText(std::move(role))});
    }
    nodes_.push_back(std::move(created));
    return nodes_.size();
}

AXHandle SimulatedAccessibility::makeHandle(SimulatedNodeId id) const {
    const Node* n = node(id);
    const std::int32_t pid = n ? n->pid : 0;
    const auto app = apps_.find(pid);
    if (n && app != apps_.end() && app->second.root == id) {
        return AXHandle(std::make_shared<Handle>(this, Handle::Kind::application, 0, pid));
    }
    return AXHandle(std::make_shared<Handle>(this, Handle::Kind::node, id, pid));
}

const SimulatedAccessibility::Handle* SimulatedAccessibility::ours(const AXHandle& element) const {
    const AXHandleBody* body = element.body();
    return body && body->owner() == this ? static_cast<const Handle*>(body) : nullptr;
}

std::optional<SimulatedAttribute> SimulatedAccessibility::lookup(SimulatedNodeId id,
                                                                 std::string_view name) const {
    const Node* n = node(id);
    if (!n) {
        return std::nullopt;
    }
    if (const auto stored = n->attributes.find(name); stored != n->attributes.end()) {
        return stored->second;
    }
    return derived(id, name);
}

std::optional<SimulatedAttribute> SimulatedAccessibility::derived(SimulatedNodeId id,
                                                                  std::string_view name) const {
    // Most names a batched read asks for are neither stored nor derived: they are answered before the
    // node's app and text state are looked at.
    if (!isDerivedName(name)) {
        return std::nullopt;
    }
    const Node& n = *node(id);
    const auto app = apps_.find(n.pid);
    const bool isRoot = app != apps_.end() && app->second.root == id;
    if (name == AXAttribute::children) {
        return SimulatedAttribute{liveChildren(id)};
    }
    if (name == AXAttribute::parent && n.parent != 0) {
        return SimulatedAttribute{AXValue::ofElement(makeHandle(n.parent))};
    }
    if (name == AXAttribute::window && !isRoot && n.role() != AXRole::window) {
        const auto window = windowOf(id);
        return window ? std::optional(SimulatedAttribute{AXValue::ofElement(makeHandle(*window))})
                      : std::nullopt;
    }
    if (isRoot && name == AXAttribute::windows) {
        std::vector<AXValue> windows;
        for (const SimulatedNodeId child : n.children) {
            if (node(child) && node(child)->alive && node(child)->role() == AXRole::window) {
                windows.push_back(AXValue::ofElement(makeHandle(child)));
            }
        }
        return SimulatedAttribute{AXValue::ofArray(std::move(windows))};
    }
    if (isRoot && name == AXAttribute::menuBar) {
        for (const SimulatedNodeId child : n.children) {
            if (node(child) && node(child)->alive && node(child)->role() == AXRole::menuBar) {
                return SimulatedAttribute{AXValue::ofElement(makeHandle(child))};
            }
        }
        return std::nullopt;
    }
    if (isRoot && name == AXAttribute::focusedUIElement) {
        const Node* focused = node(app->second.focused);
        if (!focused || !focused->alive) {
            return SimulatedAttribute{AXValue(), AXError::noValue};
        }
        return SimulatedAttribute{AXValue::ofElement(makeHandle(focused->id))};
    }
    if (isEditableText(n) && (name == AXAttribute::numberOfCharacters || name == AXAttribute::selectedText)) {
        const auto value = n.attributes.find(AXAttribute::value);
        const std::string_view text = value != n.attributes.end() && value->second.value.asText()
                                          ? std::string_view(*value->second.value.asText())
                                          : std::string_view();
        if (name == AXAttribute::numberOfCharacters) {
            return SimulatedAttribute{AXValue::ofInteger(utf16Length(text))};
        }
        const AXRange range = *n.attributes.find(AXAttribute::selectedTextRange)->second.value.asRange();
        const std::size_t start = byteOffsetOfUnits(text, range.location);
        const std::size_t end =
            byteOffsetOfUnits(text, range.location + std::max<std::int64_t>(range.length, 0));
        return SimulatedAttribute{AXValue::ofText(std::string(text.substr(start, end - start))),
                                  AXError::success, true};
    }
    return std::nullopt;
}

std::vector<std::string> SimulatedAccessibility::attributeNamesOf(SimulatedNodeId id) const {
    const Node& n = *node(id);
    std::vector<std::string> names;
    for (const auto& [name, attribute] : n.attributes) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string_view name : derivedAttributes) {
        if (!n.attributes.count(name) && answersDerived(id, name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool SimulatedAccessibility::answersDerived(SimulatedNodeId id, std::string_view name) const {
    // Whether derived() answers the name, decided without building the value (a handle per child or
    // window): listing names must not cost as much as reading them.
    const Node& n = *node(id);
    const auto app = apps_.find(n.pid);
    const bool isRoot = app != apps_.end() && app->second.root == id;
    if (name == AXAttribute::children ||
        (isRoot && (name == AXAttribute::windows || name == AXAttribute::focusedUIElement))) {
        return true;
    }
    if (name == AXAttribute::parent) {
        return n.parent != 0;
    }
    if (name == AXAttribute::window) {
        return !isRoot && n.role() != AXRole::window && windowOf(id);
    }
    if (name == AXAttribute::menuBar) {
        return isRoot && std::any_of(n.children.begin(), n.children.end(), [&](SimulatedNodeId child) {
                   return node(child) && node(child)->alive && node(child)->role() == AXRole::menuBar;
               });
    }
    return (name == AXAttribute::numberOfCharacters || name == AXAttribute::selectedText) &&
           isEditableText(n);
}

AXValue SimulatedAccessibility::liveChildren(SimulatedNodeId id) const {
    std::vector<AXValue> children;
    const Node& n = *node(id);
    children.reserve(n.children.size());
    for (const SimulatedNodeId child : n.children) {
        if (node(child) && node(child)->alive) {
            children.push_back(AXValue::ofElement(makeHandle(child)));
        }
    }
    return AXValue::ofArray(std::move(children));
}

std::optional<SimulatedNodeId> SimulatedAccessibility::windowOf(SimulatedNodeId id) const {
    // Asked for on every element of a walk, so nothing is allocated: a chain of primary parents longer
    // than the node count has come round in a circle.
    std::size_t steps = 0;
    for (const Node* n = node(node(id)->parent); n && steps++ < nodes_.size(); n = node(n->parent)) {
        if (n->role() == AXRole::window) {
            return n->id;
        }
    }
    return std::nullopt;
}

bool SimulatedAccessibility::isEditableText(const Node& n) const {
    const auto range = n.attributes.find(AXAttribute::selectedTextRange);
    return range != n.attributes.end() && range->second.error == AXError::success &&
           range->second.value.asRange();
}

std::vector<SimulatedNodeId> SimulatedAccessibility::descendants(SimulatedNodeId root) const {
    // Follows primary parents only: a node listed under a second parent, or an ancestor listed as a
    // child, belongs to its own subtree.
    std::vector<SimulatedNodeId> found{root};
    std::set<SimulatedNodeId> seen{root};
    for (std::size_t index = 0; index < found.size(); ++index) {
        const Node* n = node(found[index]);
        if (!n) {
            continue;
        }
        for (const SimulatedNodeId child : n->owned) {
            const Node* c = node(child);
            if (c && c->parent == n->id && seen.insert(child).second) {
                found.push_back(child);
            }
        }
    }
    return found;
}

std::unordered_map<SimulatedNodeId, SimulatedNodeId>
SimulatedAccessibility::cloneTree(SimulatedNodeId root, SimulatedNodeId newParent) {
    const std::vector<SimulatedNodeId> originals = descendants(root);
    std::unordered_map<SimulatedNodeId, SimulatedNodeId> copies;
    for (const SimulatedNodeId original : originals) {
        const Node& from = *node(original);
        const SimulatedNodeId id = newNode(from.pid, "");
        Node& to = *node(id);
        to.attributes = from.attributes;
        to.actions = from.actions;
        to.actionHandlers = from.actionHandlers;
        to.writeHandlers = from.writeHandlers;
        to.parameterizedNames = from.parameterizedNames;
        to.attributeNamesReply = from.attributeNamesReply;
        to.actionNamesReply = from.actionNamesReply;
        to.batch = from.batch;
        to.latency = from.latency;
        copies.emplace(original, id);
    }
    const auto mapped = [&](SimulatedNodeId id) {
        const auto found = copies.find(id);
        return found == copies.end() ? id : found->second;
    };
    const std::function<void(AXValue&)> remap = [&](AXValue& value) {
        if (const AXHandle* element = value.asElement()) {
            const Handle* handle = ours(*element);
            if (handle && handle->kind == Handle::Kind::node && copies.count(handle->node)) {
                value = AXValue::ofElement(makeHandle(copies.at(handle->node)));
            }
        } else if (std::vector<AXValue>* items = value.asArray()) {
            std::for_each(items->begin(), items->end(), remap);
        }
    };
    for (const SimulatedNodeId original : originals) {
        const Node& from = *node(original);
        Node& to = *node(copies.at(original));
        to.parent = original == root ? newParent : mapped(from.parent);
        to.children.clear();
        std::transform(from.children.begin(), from.children.end(), std::back_inserter(to.children), mapped);
        std::transform(from.owned.begin(), from.owned.end(), std::back_inserter(to.owned), mapped);
        to.submenu = from.submenu == 0 ? 0 : mapped(from.submenu);
        for (auto& [name, attribute] : to.attributes) {
            remap(attribute.value);
        }
    }
    return copies;
}

void SimulatedAccessibility::markDead(const std::vector<SimulatedNodeId>& nodes) {
    for (const SimulatedNodeId id : nodes) {
        if (Node* n = node(id)) {
            n->alive = false;
        }
    }
    for (auto& [pid, app] : apps_) {
        std::erase_if(app.openItems, [&](SimulatedNodeId item) { return !node(item)->alive; });
    }
}

void SimulatedAccessibility::openSubmenuLocked(SimulatedNodeId item) {
    Node* n = node(item);
    if (!n || !n->alive || n->submenu == 0) {
        return;
    }
    App& app = apps_[n->pid];
    const auto isAncestor = [&](SimulatedNodeId ancestor) {
        std::set<SimulatedNodeId> seen;
        for (const Node* at = n; at && seen.insert(at->id).second; at = node(at->parent)) {
            if (at->id == ancestor) {
                return true;
            }
        }
        return false;
    };
    // Opening a menu closes the ones open beside it, not the ones it opens from.
    while (!app.openItems.empty() && !isAncestor(app.openItems.back())) {
        closeSubmenuLocked(app.openItems.back());
    }
    if (std::find(app.openItems.begin(), app.openItems.end(), item) != app.openItems.end()) {
        return;
    }
    if (std::find(n->children.begin(), n->children.end(), n->submenu) == n->children.end()) {
        n->children.push_back(n->submenu);
    }
    n->attributes[std::string(AXAttribute::selected)] = SimulatedAttribute{AXValue::ofBoolean(true)};
    app.openItems.push_back(item);
}

void SimulatedAccessibility::closeSubmenuLocked(SimulatedNodeId item) {
    const Node* n = node(item);
    // A cancel may arrive after its app ended: there is no menu left to close.
    const auto found = n ? apps_.find(n->pid) : apps_.end();
    if (found == apps_.end()) {
        return;
    }
    App& app = found->second;
    const auto at = std::find(app.openItems.begin(), app.openItems.end(), item);
    if (at == app.openItems.end()) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(at - app.openItems.begin());
    for (std::size_t index = app.openItems.size(); index-- > first;) {
        Node& open = *node(app.openItems[index]);
        std::erase(open.children, open.submenu);
        open.attributes[std::string(AXAttribute::selected)] = SimulatedAttribute{AXValue::ofBoolean(false)};
    }
    app.openItems.resize(first);
}

void SimulatedAccessibility::focusLocked(SimulatedNodeId id) {
    Node& n = *node(id);
    App& app = apps_[n.pid];
    if (Node* previous = node(app.focused); previous && previous->id != id) {
        if (const auto flag = previous->attributes.find(AXAttribute::focused);
            flag != previous->attributes.end()) {
            flag->second.value = AXValue::ofBoolean(false);
        }
    }
    app.focused = id;
    if (const auto flag = n.attributes.find(AXAttribute::focused); flag != n.attributes.end()) {
        flag->second.value = AXValue::ofBoolean(true);
    }
}

AXError SimulatedAccessibility::writeDefault(SimulatedNodeId id, std::string_view name,
                                             const AXValue& value) {
    Node& n = *node(id);
    if (name == AXAttribute::focused) {
        if (!value.asBoolean()) {
            return AXError::illegalArgument;
        }
        if (*value.asBoolean()) {
            focusLocked(id);
        } else {
            App& app = apps_[n.pid];
            if (app.focused == id) {
                app.focused = 0;
            }
            n.attributes[std::string(name)].value = AXValue::ofBoolean(false);
        }
        return AXError::success;
    }
    if (name == AXAttribute::selectedText) {
        return value.asText() ? replaceSelection(id, *value.asText()) : AXError::illegalArgument;
    }
    SimulatedAttribute& stored = n.attributes[std::string(name)];
    if (name == AXAttribute::selectedTextRange) {
        const AXRange* range = value.asRange();
        const auto text = n.attributes.find(AXAttribute::value);
        const std::int64_t length = text != n.attributes.end() && text->second.value.asText()
                                        ? utf16Length(*text->second.value.asText())
                                        : 0;
        if (!range || range->location < 0 || range->length < 0 || range->location > length ||
            range->length > length - range->location) {
            return AXError::illegalArgument;
        }
    }
    // A control that holds a point, a size, a range or a flag does not take another kind of value.
    const AXValue::Kind kind = stored.value.kind();
    const bool strict = kind == AXValue::Kind::point || kind == AXValue::Kind::size ||
                        kind == AXValue::Kind::range || kind == AXValue::Kind::boolean;
    if (strict && value.kind() != kind) {
        return AXError::illegalArgument;
    }
    // A window carries its contents along when it moves.
    if (name == AXAttribute::position && n.role() == AXRole::window && stored.value.asPoint() &&
        value.asPoint()) {
        const double dx = value.asPoint()->x - stored.value.asPoint()->x;
        const double dy = value.asPoint()->y - stored.value.asPoint()->y;
        for (const SimulatedNodeId inside : descendants(id)) {
            Node& moved = *node(inside);
            for (const std::string_view pointName : {AXAttribute::position, AXAttribute::activationPoint}) {
                const auto point = moved.attributes.find(pointName);
                if (inside != id || pointName != AXAttribute::position) {
                    if (point != moved.attributes.end() && point->second.value.asPoint()) {
                        const Point old = *point->second.value.asPoint();
                        point->second.value = AXValue::ofPoint({old.x + dx, old.y + dy});
                    }
                }
            }
        }
    }
    stored.value = value;
    return AXError::success;
}

AXError SimulatedAccessibility::replaceSelection(SimulatedNodeId id, std::string_view text) {
    Node& n = *node(id);
    if (!isEditableText(n)) {
        return AXError::attributeUnsupported;
    }
    SimulatedAttribute& valueSlot = n.attributes[std::string(AXAttribute::value)];
    const std::string current = valueSlot.value.asText() ? *valueSlot.value.asText() : std::string();
    const std::int64_t length = utf16Length(current);
    const AXRange range = *n.attributes.at(std::string(AXAttribute::selectedTextRange)).value.asRange();
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, length);
    const std::int64_t selected = std::clamp<std::int64_t>(range.length, 0, length - location);
    const std::size_t start = byteOffsetOfUnits(current, location);
    const std::size_t end = byteOffsetOfUnits(current, location + selected);
    valueSlot.value = AXValue::ofText(current.substr(0, start) + std::string(text) + current.substr(end));
    n.attributes.at(std::string(AXAttribute::selectedTextRange)).value =
        AXValue::ofRange({location + utf16Length(text), 0});
    return AXError::success;
}

std::optional<SimulatedNodeId> SimulatedAccessibility::hitTestIn(SimulatedNodeId root, double x,
                                                                 double y) const {
    if (!node(root) || !node(root)->alive) {
        return std::nullopt;
    }
    std::set<SimulatedNodeId> visited{root};
    const std::function<std::optional<SimulatedNodeId>(SimulatedNodeId)> deepest =
        [&](SimulatedNodeId id) -> std::optional<SimulatedNodeId> {
        for (const SimulatedNodeId child : node(id)->children) {
            const Node* c = node(child);
            if (!c || !c->alive || !visited.insert(child).second) {
                continue;
            }
            const std::optional<Rect> frame = frameOf(c->attributes);
            if (frame && !contains(*frame, x, y)) {
                continue;
            }
            const std::optional<SimulatedNodeId> below = deepest(child);
            if (below) {
                return below;
            }
            if (frame) {
                return child;
            }
        }
        return std::nullopt;
    };
    return deepest(root);
}

std::vector<std::int32_t> SimulatedAccessibility::sessionOrder() const {
    std::vector<std::int32_t> order;
    const auto add = [&](std::int32_t pid) {
        if (apps_.count(pid) && std::find(order.begin(), order.end(), pid) == order.end()) {
            order.push_back(pid);
        }
    };
    if (focusedPid_) {
        add(*focusedPid_);
    }
    std::for_each(appOrder_.begin(), appOrder_.end(), add);
    for (auto app = apps_.rbegin(); app != apps_.rend(); ++app) {
        add(app->first);
    }
    return order;
}

// --- Building --------------------------------------------------------------------------------------

SimulatedNodeId SimulatedAccessibility::addApp(std::int32_t pid, std::string title) {
    std::lock_guard lock(mutex_);
    if (apps_.count(pid)) {
        std::vector<SimulatedNodeId> old;
        for (const auto& n : nodes_) {
            if (n->pid == pid) {
                old.push_back(n->id);
            }
        }
        markDead(old);
    }
    const SimulatedNodeId root = newNode(pid, std::string(AXRole::application));
    node(root)->attributes.emplace(std::string(AXAttribute::title),
                                   SimulatedAttribute{AXValue::ofText(std::move(title))});
    App& app = apps_[pid];
    app = App();
    app.root = root;
    return root;
}

SimulatedNodeId SimulatedAccessibility::addNode(SimulatedNodeId parent, std::string role) {
    std::lock_guard lock(mutex_);
    const std::int32_t pid = liveNode(parent).pid;
    const SimulatedNodeId id = newNode(pid, std::move(role));
    node(id)->parent = parent;
    node(parent)->children.push_back(id);
    node(parent)->owned.push_back(id);
    return id;
}

SimulatedNodeId SimulatedAccessibility::addDetachedNode(SimulatedNodeId owner, std::string role) {
    std::lock_guard lock(mutex_);
    const SimulatedNodeId id = newNode(liveNode(owner).pid, std::move(role));
    node(id)->parent = owner;
    node(owner)->owned.push_back(id);
    return id;
}

void SimulatedAccessibility::setAttribute(SimulatedNodeId id, std::string name, AXValue value,
                                          bool settable) {
    std::lock_guard lock(mutex_);
    liveNode(id).attributes[std::move(name)] =
        SimulatedAttribute{std::move(value), AXError::success, settable};
}

void SimulatedAccessibility::setAttributeError(SimulatedNodeId id, std::string name, AXError error) {
    std::lock_guard lock(mutex_);
    liveNode(id).attributes[std::move(name)] = SimulatedAttribute{AXValue(), error, false};
}

void SimulatedAccessibility::setSettable(SimulatedNodeId id, const std::string& name, bool settable) {
    std::lock_guard lock(mutex_);
    liveNode(id).attributes[name].settable = settable;
}

void SimulatedAccessibility::removeAttribute(SimulatedNodeId id, std::string_view name) {
    std::lock_guard lock(mutex_);
    Node& n = liveNode(id);
    if (const auto found = n.attributes.find(name); found != n.attributes.end()) {
        n.attributes.erase(found);
    }
}

void SimulatedAccessibility::setFrame(SimulatedNodeId id, Rect frame) {
    std::lock_guard lock(mutex_);
    Node& n = liveNode(id);
    n.attributes[std::string(AXAttribute::position)] = SimulatedAttribute{AXValue::ofPoint(frame.origin)};
    n.attributes[std::string(AXAttribute::size)] = SimulatedAttribute{AXValue::ofSize(frame.size)};
}

void SimulatedAccessibility::appendChild(SimulatedNodeId parent, SimulatedNodeId child) {
    std::lock_guard lock(mutex_);
    liveNode(child);
    liveNode(parent).children.push_back(child);
}

void SimulatedAccessibility::setChildren(SimulatedNodeId id, std::vector<SimulatedNodeId> children) {
    std::lock_guard lock(mutex_);
    liveNode(id).children = std::move(children);
}

void SimulatedAccessibility::setActions(SimulatedNodeId id, std::vector<std::string> actions) {
    std::lock_guard lock(mutex_);
    liveNode(id).actions = std::move(actions);
}

void SimulatedAccessibility::setActionHandler(SimulatedNodeId id, std::string action, ActionHandler handler) {
    std::lock_guard lock(mutex_);
    Node& n = liveNode(id);
    if (std::find(n.actions.begin(), n.actions.end(), action) == n.actions.end()) {
        n.actions.push_back(action);
    }
    n.actionHandlers[std::move(action)] = std::move(handler);
}

void SimulatedAccessibility::setWriteHandler(SimulatedNodeId id, std::string attribute,
                                             WriteHandler handler) {
    std::lock_guard lock(mutex_);
    liveNode(id).writeHandlers[std::move(attribute)] = std::move(handler);
}

void SimulatedAccessibility::setParameterizedAttributeNames(SimulatedNodeId id,
                                                            std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    liveNode(id).parameterizedNames = std::move(names);
}

void SimulatedAccessibility::setAttributeNamesReply(SimulatedNodeId id, AXError error, AXValue names) {
    std::lock_guard lock(mutex_);
    liveNode(id).attributeNamesReply.emplace(error, std::move(names));
}

void SimulatedAccessibility::setActionNamesReply(SimulatedNodeId id, AXError error, AXValue names) {
    std::lock_guard lock(mutex_);
    liveNode(id).actionNamesReply.emplace(error, std::move(names));
}

void SimulatedAccessibility::setBatchBehaviour(SimulatedNodeId id, BatchBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    liveNode(id).batch = behaviour;
}

void SimulatedAccessibility::setDefaultBatchBehaviour(BatchBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    defaultBatch_ = behaviour;
}

void SimulatedAccessibility::setLatency(SimulatedNodeId id, double seconds) {
    std::lock_guard lock(mutex_);
    liveNode(id).latency = seconds;
}

void SimulatedAccessibility::setCallCost(double seconds) {
    std::lock_guard lock(mutex_);
    callCost_ = seconds;
}

void SimulatedAccessibility::setSubmenu(SimulatedNodeId item, SimulatedNodeId menu) {
    std::lock_guard lock(mutex_);
    Node& owner = liveNode(item);
    owner.submenu = menu;
    liveNode(menu).parent = item;
    if (std::find(owner.owned.begin(), owner.owned.end(), menu) == owner.owned.end()) {
        owner.owned.push_back(menu);
    }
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

std::optional<AXValue> SimulatedAccessibility::attribute(SimulatedNodeId id, std::string_view name) const {
    std::lock_guard lock(mutex_);
    const std::optional<SimulatedAttribute> found = lookup(id, name);
    if (!found || found->error != AXError::success) {
        return std::nullopt;
    }
    return found->value;
}

std::vector<SimulatedNodeId> SimulatedAccessibility::children(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    return n ? n->children : std::vector<SimulatedNodeId>{};
}

std::vector<SimulatedNodeId> SimulatedAccessibility::ownedNodes(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    return n ? n->owned : std::vector<SimulatedNodeId>{};
}

std::optional<SimulatedNodeId> SimulatedAccessibility::parent(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    return n && n->parent != 0 ? std::optional(n->parent) : std::nullopt;
}

bool SimulatedAccessibility::isAlive(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    return n && n->alive;
}

std::optional<SimulatedNodeId> SimulatedAccessibility::appRoot(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    const auto app = apps_.find(pid);
    return app == apps_.end() ? std::nullopt : std::optional(app->second.root);
}

std::optional<std::int32_t> SimulatedAccessibility::pidOf(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    return n ? std::optional(n->pid) : std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedAccessibility::findByIdentifier(std::int32_t pid,
                                                                        std::string_view identifier) const {
    std::lock_guard lock(mutex_);
    const auto app = apps_.find(pid);
    if (app == apps_.end()) {
        return std::nullopt;
    }
    for (const SimulatedNodeId id : descendants(app->second.root)) {
        const Node& n = *node(id);
        const auto found = n.attributes.find(AXAttribute::identifier);
        if (n.alive && found != n.attributes.end() && found->second.value.asText() &&
            *found->second.value.asText() == identifier) {
            return id;
        }
    }
    return std::nullopt;
}

AXHandle SimulatedAccessibility::handle(SimulatedNodeId id) const {
    std::lock_guard lock(mutex_);
    return makeHandle(id);
}

std::optional<SimulatedNodeId> SimulatedAccessibility::nodeOf(const AXHandle& element) const {
    std::lock_guard lock(mutex_);
    const Handle* handle = ours(element);
    if (!handle || handle->kind == Handle::Kind::systemWide) {
        return std::nullopt;
    }
    if (handle->kind == Handle::Kind::node) {
        return handle->node;
    }
    const auto app = apps_.find(handle->pid);
    return app == apps_.end() ? std::nullopt : std::optional(app->second.root);
}

float SimulatedAccessibility::messagingTimeoutOf(const AXHandle& element) const {
    std::lock_guard lock(mutex_);
    const Handle* handle = ours(element);
    return handle ? handle->timeout : 0;
}

float SimulatedAccessibility::processMessagingTimeout() const {
    std::lock_guard lock(mutex_);
    return processTimeout_;
}

// --- Liveness ----------------------------------------------------------------------------------------

void SimulatedAccessibility::killSubtree(SimulatedNodeId id) {
    std::lock_guard lock(mutex_);
    if (!node(id)) {
        return;
    }
    if (Node* parentNode = node(node(id)->parent)) {
        std::erase(parentNode->children, id);
        std::erase(parentNode->owned, id);
    }
    markDead(descendants(id));
}

SimulatedNodeId SimulatedAccessibility::rebuildSubtree(SimulatedNodeId id) {
    std::lock_guard lock(mutex_);
    const Node& old = liveNode(id);
    const std::int32_t pid = old.pid;
    if (apps_.count(pid) && apps_.at(pid).root == id) {
        processRestarted(pid);
        return apps_.at(pid).root;
    }
    closeMenus(pid);
    const SimulatedNodeId parentId = old.parent;
    const std::vector<SimulatedNodeId> replaced = descendants(id);
    const auto copies = cloneTree(id, parentId);
    const SimulatedNodeId copy = copies.at(id);
    if (Node* parentNode = node(parentId)) {
        std::replace(parentNode->children.begin(), parentNode->children.end(), id, copy);
        std::replace(parentNode->owned.begin(), parentNode->owned.end(), id, copy);
        if (parentNode->submenu == id) {
            parentNode->submenu = copy;
        }
    }
    App& app = apps_[pid];
    if (const auto focused = copies.find(app.focused); focused != copies.end()) {
        app.focused = focused->second;
    }
    markDead(replaced);
    return copy;
}

void SimulatedAccessibility::processEnded(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    std::vector<SimulatedNodeId> gone;
    for (const auto& n : nodes_) {
        if (n->pid == pid) {
            gone.push_back(n->id);
        }
    }
    markDead(gone);
    apps_.erase(pid);
    if (focusedPid_ == pid) {
        focusedPid_.reset();
    }
    std::erase(appOrder_, pid);
}

void SimulatedAccessibility::processRestarted(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto found = apps_.find(pid);
    if (found == apps_.end()) {
        return;
    }
    closeMenus(pid);
    std::vector<SimulatedNodeId> old;
    for (const auto& n : nodes_) {
        if (n->pid == pid && n->alive) {
            old.push_back(n->id);
        }
    }
    App& app = found->second;
    const auto copies = cloneTree(app.root, 0);
    const auto focused = copies.find(app.focused);
    app.focused = focused == copies.end() ? 0 : focused->second;
    app.root = copies.at(app.root);
    app.openItems.clear();
    markDead(old);
}

// --- Timeline ----------------------------------------------------------------------------------------

void SimulatedAccessibility::scheduleAt(double monotonicTime, Mutation mutation) {
    {
        std::lock_guard lock(mutex_);
        timeline_.emplace(monotonicTime, std::move(mutation));
    }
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
    scheduleAt(clock_->monotonicNow() + seconds, std::move(mutation));
}

// --- Menus -------------------------------------------------------------------------------------------

void SimulatedAccessibility::openSubmenu(SimulatedNodeId item) {
    std::lock_guard lock(mutex_);
    openSubmenuLocked(item);
}

void SimulatedAccessibility::closeSubmenu(SimulatedNodeId item) {
    std::lock_guard lock(mutex_);
    closeSubmenuLocked(item);
}

void SimulatedAccessibility::closeMenus(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto app = apps_.find(pid);
    if (app != apps_.end() && !app->second.openItems.empty()) {
        closeSubmenuLocked(app->second.openItems.front());
    }
}

// --- Focus and input ---------------------------------------------------------------------------------

void SimulatedAccessibility::setFocusedApplication(std::optional<std::int32_t> pid) {
    std::lock_guard lock(mutex_);
    focusedPid_ = pid;
}

std::optional<std::int32_t> SimulatedAccessibility::focusedApplication() const {
    std::lock_guard lock(mutex_);
    return focusedPid_;
}

void SimulatedAccessibility::setApplicationOrder(std::vector<std::int32_t> frontToBack) {
    std::lock_guard lock(mutex_);
    appOrder_ = std::move(frontToBack);
}

bool SimulatedAccessibility::focus(SimulatedNodeId id) {
    std::lock_guard lock(mutex_);
    const Node* n = node(id);
    if (!n || !n->alive) {
        return false;
    }
    focusLocked(id);
    return true;
}

std::optional<SimulatedNodeId> SimulatedAccessibility::focusedNode(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    const auto app = apps_.find(pid);
    if (app == apps_.end() || !node(app->second.focused) || !node(app->second.focused)->alive) {
        return std::nullopt;
    }
    return app->second.focused;
}

std::optional<SimulatedNodeId> SimulatedAccessibility::hitTest(double x, double y,
                                                               std::optional<std::int32_t> pid) const {
    std::lock_guard lock(mutex_);
    if (pid) {
        const auto app = apps_.find(*pid);
        return app == apps_.end() ? std::nullopt : hitTestIn(app->second.root, x, y);
    }
    for (const std::int32_t candidate : sessionOrder()) {
        if (const auto hit = hitTestIn(apps_.at(candidate).root, x, y)) {
            return hit;
        }
    }
    return std::nullopt;
}

bool SimulatedAccessibility::insertText(std::string_view text) {
    std::lock_guard lock(mutex_);
    const auto app = focusedPid_ ? apps_.find(*focusedPid_) : apps_.end();
    if (app == apps_.end()) {
        return false;
    }
    const Node* focused = node(app->second.focused);
    if (!focused || !focused->alive || !isEditableText(*focused)) {
        return false;
    }
    return replaceSelection(focused->id, text) == AXError::success;
}

// --- Call log ----------------------------------------------------------------------------------------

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
    std::lock_guard lock(mutex_);
    log_.clear();
    counts_.fill(0);
}

void SimulatedAccessibility::setCallLogEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    logEnabled_ = enabled;
}

} // namespace kestrio::Platform
