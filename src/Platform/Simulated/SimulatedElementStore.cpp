/*
 * Keeps the simulated apps' accessibility elements in a table of slots and answers reads, writes
 * and lifetime changes on them. A node's id packs its slot's generation into the high 32 bits and
 * the slot index plus one into the low ones, so no id is 0 and a reused slot hands out a new id.
 * apps_ maps each pid to its root, its focused node and its open items. Building and writing go
 * through liveNode, which throws NodeGone on a dead id, while reads answer nothing; a read takes a
 * stored attribute before a derived one. Rebuilds copy a subtree into fresh ids with cloneTree,
 * then markDead retires the old nodes.
 */
#include "Platform/Simulated/SimulatedElementStore.h"

#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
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

// Eight comparisons at most; derived() and readAttributes check this first, so a name that is
// neither stored nor derived costs no more than this scan.
bool isDerivedName(std::string_view name) {
    return std::find(derivedAttributes.begin(), derivedAttributes.end(), name) != derivedAttributes.end();
}

// Shared by every store and atomic, so handles made on different threads each get their own
// serial; it starts at 1 and only counts up.
std::atomic<std::uint64_t> nextHandleSerial{1};

} // namespace

// `owner` tags the body with the store that made it (see handleBody); node is 0 for the
// application and system-wide kinds, which name a pid or nothing.
SimulatedElementHandle::SimulatedElementHandle(const void* owner, Kind kind, SimulatedNodeId node,
                                               std::int32_t pid)
    : AXHandleBody(owner), kind(kind), node(node), pid(pid), serial(nextHandleSerial++) {}

// --- Nodes, apps and the session --------------------------------------------------------------------

SimulatedNode* SimulatedElementStore::node(SimulatedNodeId id) {
    // Delegates to the const overload so both share the same id check.
    return const_cast<SimulatedNode*>(std::as_const(*this).node(id));
}

const SimulatedNode* SimulatedElementStore::node(SimulatedNodeId id) const {
    // slotIndex takes the slot from the id; an index past the table answers null.
    const std::size_t index = slotIndex(id);
    if (index >= slots_.size()) {
        return nullptr;
    }
    const SimulatedNode* n = slots_[index].node.get();
    // The slot may now hold a later node, whose id carries a raised generation, so this comparison
    // turns a stale id away. Example: an id made at generation g in slot index 4 is (g << 32) | 5;
    // once markDead raises the generation to g + 1, the next node there gets ((g + 1) << 32) | 5
    // and the old id answers null.
    return n && n->id == id ? n : nullptr;
}

// Builders and writes use this instead of node(): a dead id throws NodeGone rather than answering
// null.
SimulatedNode& SimulatedElementStore::liveNode(SimulatedNodeId id) {
    SimulatedNode* n = node(id);
    if (!n) {
        throw NodeGone("no live simulated element " + std::to_string(id));
    }
    return *n;
}

bool SimulatedElementStore::isAlive(SimulatedNodeId id) const {
    return node(id) != nullptr;
}

SimulatedElementStore::App* SimulatedElementStore::app(std::int32_t pid) {
    const auto found = apps_.find(pid);
    return found == apps_.end() ? nullptr : &found->second;
}

const SimulatedElementStore::App* SimulatedElementStore::app(std::int32_t pid) const {
    const auto found = apps_.find(pid);
    return found == apps_.end() ? nullptr : &found->second;
}

std::optional<SimulatedNodeId> SimulatedElementStore::focusedNode(std::int32_t pid) const {
    const App* owner = app(pid);
    // A focused node that has since died answers nothing, so callers are never handed a stale
    // focus.
    if (!owner || !isAlive(owner->focused)) {
        return std::nullopt;
    }
    return owner->focused;
}

std::vector<SimulatedNodeId> SimulatedElementStore::descendants(SimulatedNodeId root) const {
    // Follows primary parents only: a node listed under a second parent, or an ancestor listed as a
    // child, belongs to its own subtree.
    std::vector<SimulatedNodeId> found{root};
    // `seen` keeps an id listed twice among owned nodes from being walked twice.
    std::set<SimulatedNodeId> seen{root};
    // Breadth first: `found` grows while it is walked, so the root comes first, then its owned
    // nodes level by level. The root is answered even when it is dead.
    for (std::size_t index = 0; index < found.size(); ++index) {
        const SimulatedNode* n = node(found[index]);
        if (!n) {
            continue;
        }
        for (const SimulatedNodeId child : n->owned) {
            const SimulatedNode* c = node(child);
            // Only nodes whose primary parent is this one: a menu attached by setSubmenu counts, a
            // node only listed here through appendChild is not in `owned` at all.
            if (c && c->parent == n->id && seen.insert(child).second) {
                found.push_back(child);
            }
        }
    }
    return found;
}

// --- Handles ----------------------------------------------------------------------------------------

AXHandle SimulatedElementStore::handle(SimulatedNodeId id) const {
    // The application element is the pid's: it names whichever tree the app has at the time and
    // compares equal to one made from the pid.
    const SimulatedNode* n = node(id);
    if (n && n->applicationRoot) {
        return applicationHandle(n->pid);
    }
    // Any other node gets a node handle; a dead id still gets one, carrying pid 0.
    return AXHandle(std::make_shared<SimulatedElementHandle>(handleOwner_, SimulatedElementHandle::Kind::node,
                                                             id, n ? n->pid : 0));
}

// Node 0: the handle stands for the pid rather than for one root, so it keeps naming the app after
// addApp or processRestarted replaces the tree.
AXHandle SimulatedElementStore::applicationHandle(std::int32_t pid) const {
    return AXHandle(std::make_shared<SimulatedElementHandle>(
        handleOwner_, SimulatedElementHandle::Kind::application, 0, pid));
}

// Neither node nor pid: the one element that belongs to no app.
AXHandle SimulatedElementStore::systemWideHandle() const {
    return AXHandle(std::make_shared<SimulatedElementHandle>(handleOwner_,
                                                             SimulatedElementHandle::Kind::systemWide, 0, 0));
}

const SimulatedElementHandle* SimulatedElementStore::handleBody(const AXHandle& element) const {
    const AXHandleBody* body = element.body();
    // The owner check keeps a handle made by another store, or another kind of body, from being
    // cast; such handles answer null.
    return body && body->owner() == handleOwner_ ? static_cast<const SimulatedElementHandle*>(body) : nullptr;
}

// --- Building ---------------------------------------------------------------------------------------

SimulatedNodeId SimulatedElementStore::addApp(std::int32_t pid, std::string title) {
    // A second addApp for the same pid replaces the app: every node of the old tree dies first, so
    // old handles to them go dead.
    if (apps_.count(pid)) {
        markDead(nodesOf(pid));
    }
    const SimulatedNodeId root = newNode(pid, AXRole::application);
    // The flag makes handle() give out the pid's application handle for this node.
    node(root)->applicationRoot = true;
    node(root)->attributes.emplace(AXAttribute::title, SimulatedAttribute{AXValue::ofText(std::move(title))});
    // A fresh app has no focus (0) and no open items.
    apps_[pid] = App{root, 0, {}};
    return root;
}

SimulatedNodeId SimulatedElementStore::addNode(SimulatedNodeId parent, std::string_view role) {
    // liveNode throws on a dead parent before any node is made; the new node takes its parent's
    // pid.
    const std::int32_t pid = liveNode(parent).pid;
    const SimulatedNodeId id = newNode(pid, role);
    node(id)->parent = parent;
    // Listed both as a child (what the children attribute shows) and as owned (what descendants,
    // kills and clones follow).
    node(parent)->children.push_back(id);
    node(parent)->owned.push_back(id);
    return id;
}

// Owned but not a child: it belongs to `owner`'s subtree, dies and is cloned with it, yet the
// children attribute never lists it.
SimulatedNodeId SimulatedElementStore::addDetachedNode(SimulatedNodeId owner, std::string_view role) {
    const SimulatedNodeId id = newNode(liveNode(owner).pid, role);
    node(id)->parent = owner;
    node(owner)->owned.push_back(id);
    return id;
}

void SimulatedElementStore::setAttribute(SimulatedNodeId id, std::string_view name, AXValue value,
                                         bool settable) {
    // Replaces any earlier entry, an error included; the value reads back with success.
    liveNode(id).attributes[name] = SimulatedAttribute{std::move(value), AXError::success, settable};
}

void SimulatedElementStore::setAttributeError(SimulatedNodeId id, std::string_view name, AXError error) {
    // The name now reads back as `error` with an empty value and is not settable.
    liveNode(id).attributes[name] = SimulatedAttribute{AXValue(), error, false};
}

void SimulatedElementStore::setSettable(SimulatedNodeId id, std::string_view name, bool settable) {
    // operator[] makes an entry when the name had none, so this can add a default value just to
    // carry the flag.
    liveNode(id).attributes[name].settable = settable;
}

void SimulatedElementStore::removeAttribute(SimulatedNodeId id, std::string_view name) {
    SimulatedNode& n = liveNode(id);
    // Removing a name never set does nothing; a derived name answers again once its stored
    // override is gone.
    if (const auto found = n.attributes.find(name); found != n.attributes.end()) {
        n.attributes.erase(found);
    }
}

void SimulatedElementStore::setFrame(SimulatedNodeId id, Rect frame) {
    SimulatedNode& n = liveNode(id);
    // A frame is stored as its two parts, position and size, which is how reads and write() see
    // it.
    n.attributes[AXAttribute::position] = SimulatedAttribute{AXValue::ofPoint(frame.origin)};
    n.attributes[AXAttribute::size] = SimulatedAttribute{AXValue::ofSize(frame.size)};
}

void SimulatedElementStore::appendChild(SimulatedNodeId parent, SimulatedNodeId child) {
    // Only checks that the child is alive; it stays owned by its first parent, so kills of this
    // parent skip it and a clone of this parent still lists the original child.
    liveNode(child);
    liveNode(parent).children.push_back(child);
}

void SimulatedElementStore::setChildren(SimulatedNodeId id, std::vector<SimulatedNodeId> children) {
    // Taken as given, dead ids included: liveChildren and the windows and menuBar reads skip dead
    // ones. Owned lists and parents are left alone.
    liveNode(id).children = std::move(children);
}

void SimulatedElementStore::setActions(SimulatedNodeId id, std::vector<std::string> actions) {
    // Replaces the listed names only; handlers set earlier stay in actionHandlers.
    liveNode(id).actions = std::move(actions);
}

void SimulatedElementStore::setActionHandler(SimulatedNodeId id, std::string action,
                                             SimulatedActionHandler handler) {
    SimulatedNode& n = liveNode(id);
    // The action is listed once however many handlers are set for it; a later handler replaces the
    // earlier one.
    if (!n.hasAction(action)) {
        n.actions.push_back(action);
    }
    n.actionHandlers[std::move(action)] = std::move(handler);
}

void SimulatedElementStore::setWriteHandler(SimulatedNodeId id, std::string attribute,
                                            SimulatedWriteHandler handler) {
    liveNode(id).writeHandlers[std::move(attribute)] = std::move(handler);
}

void SimulatedElementStore::setParameterizedAttributeNames(SimulatedNodeId id,
                                                           std::vector<std::string> names) {
    liveNode(id).parameterizedNames = std::move(names);
}

void SimulatedElementStore::setAttributeNamesReply(SimulatedNodeId id, AXError error, AXValue names) {
    liveNode(id).attributeNamesReply.emplace(error, std::move(names));
}

void SimulatedElementStore::setActionNamesReply(SimulatedNodeId id, AXError error, AXValue names) {
    liveNode(id).actionNamesReply.emplace(error, std::move(names));
}

void SimulatedElementStore::setBatchBehaviour(SimulatedNodeId id, SimulatedBatchBehaviour behaviour) {
    liveNode(id).batch = behaviour;
}

void SimulatedElementStore::setLatency(SimulatedNodeId id, double seconds) {
    liveNode(id).latency = seconds;
}

// 0 reads as unbound in boundWindow.
void SimulatedElementStore::bindWindow(SimulatedNodeId window, std::uint32_t windowId) {
    liveNode(window).windowId = windowId;
}

void SimulatedElementStore::setSubmenu(SimulatedNodeId item, SimulatedNodeId menu) {
    SimulatedNode& owner = liveNode(item);
    owner.submenu = menu;
    // The item becomes the menu's primary parent, so descendants of the item reach the menu.
    liveNode(menu).parent = item;
    // Owned once, even when the same menu is set again.
    if (std::find(owner.owned.begin(), owner.owned.end(), menu) == owner.owned.end()) {
        owner.owned.push_back(menu);
    }
}

SimulatedNodeId SimulatedElementStore::newNode(std::int32_t pid, std::string_view role) {
    // Reuses the most recently freed slot before growing the table; its generation was raised when
    // it was freed.
    std::size_t index = slots_.size();
    if (freeSlots_.empty()) {
        slots_.emplace_back();
    } else {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    }
    Slot& slot = slots_[index];
    slot.node = std::make_unique<SimulatedNode>();
    // Low 32 bits hold index plus one, so no id is 0, the value that stands for no parent and no
    // focus; high bits hold the generation. Example: index 0 at generation 3 gives (3 << 32) | 1.
    slot.node->id = (SimulatedNodeId{slot.generation} << 32) | (index + 1);
    slot.node->pid = pid;
    // An empty role leaves the attribute out: cloneTree copies the original's attributes in
    // afterwards, and a restarted app's empty root has none.
    if (!role.empty()) {
        slot.node->attributes.emplace(AXAttribute::role,
                                      SimulatedAttribute{AXValue::ofText(std::string(role))});
    }
    return slot.node->id;
}

// --- Reads ------------------------------------------------------------------------------------------

std::optional<SimulatedAttribute> SimulatedElementStore::lookup(SimulatedNodeId id,
                                                                std::string_view name) const {
    const SimulatedNode* n = node(id);
    if (!n) {
        return std::nullopt;
    }
    // A stored entry wins over a derived one of the same name, errors included.
    if (const auto stored = n->attributes.find(name); stored != n->attributes.end()) {
        return stored->second;
    }
    return derived(*n, name);
}

AXError SimulatedElementStore::readAttributes(SimulatedNodeId id, std::span<const std::string> names,
                                              bool stopOnError, std::vector<AXValue>& slots) const {
    // Expects a live id, as attributeNames does.
    const SimulatedNode& n = *node(id);
    // Appends after whatever `slots` already holds, one value per name when the read succeeds.
    slots.reserve(slots.size() + names.size());
    for (const auto& name : names) {
        // As lookup() answers, but a stored value is copied once, straight into its slot.
        const auto stored = n.attributes.find(name);
        std::optional<SimulatedAttribute> computed;
        if (stored == n.attributes.end() && isDerivedName(name)) {
            computed = derived(n, name);
        }
        const SimulatedAttribute* found = stored != n.attributes.end() ? &stored->second
                                          : computed                   ? &*computed
                                                                       : nullptr;
        // A name neither stored nor derived reads as attributeUnsupported.
        const AXError error = found ? found->error : AXError::attributeUnsupported;
        // With stopOnError the first failing name ends the read; values already appended stay in
        // `slots`.
        if (error != AXError::success && stopOnError) {
            return error;
        }
        if (error != AXError::success) {
            // Otherwise the failure takes its slot as an error value, keeping names and slots in
            // step.
            slots.push_back(AXValue::ofError(error));
        } else if (computed) {
            // A derived value belongs to this call, so it is moved rather than copied.
            slots.push_back(std::move(computed->value));
        } else {
            slots.push_back(found->value);
        }
    }
    return AXError::success;
}

std::vector<std::string> SimulatedElementStore::attributeNames(SimulatedNodeId id) const {
    const SimulatedNode& n = *node(id);
    std::vector<std::string> names;
    for (const auto& [name, attribute] : n.attributes) {
        names.push_back(name);
    }
    // Only the stored names are sorted; derived ones follow in derivedAttributes order. Example: a
    // node storing two names lists those two sorted, then children, then parent if it has one.
    std::sort(names.begin(), names.end());
    for (const std::string_view name : derivedAttributes) {
        // A stored override of a derived name is already listed; answersDerived decides the rest
        // without building values.
        if (!n.attributes.count(name) && answersDerived(n, name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::optional<AXValue> SimulatedElementStore::attribute(SimulatedNodeId id, std::string_view name) const {
    std::optional<SimulatedAttribute> found = lookup(id, name);
    // An error entry reads the same as a missing one here.
    if (!found || found->error != AXError::success) {
        return std::nullopt;
    }
    return std::move(found->value);
}

std::vector<SimulatedNodeId> SimulatedElementStore::children(SimulatedNodeId id) const {
    const SimulatedNode* n = node(id);
    return n ? n->children : std::vector<SimulatedNodeId>{};
}

std::vector<SimulatedNodeId> SimulatedElementStore::ownedNodes(SimulatedNodeId id) const {
    const SimulatedNode* n = node(id);
    return n ? n->owned : std::vector<SimulatedNodeId>{};
}

std::optional<SimulatedNodeId> SimulatedElementStore::parent(SimulatedNodeId id) const {
    const SimulatedNode* n = node(id);
    // A parent of 0 stands for none.
    return n && n->parent != 0 ? std::optional(n->parent) : std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedElementStore::appRoot(std::int32_t pid) const {
    const App* owner = app(pid);
    return owner ? std::optional(owner->root) : std::nullopt;
}

const SimulatedNode* SimulatedElementStore::liveRoot(std::int32_t pid) const {
    const App* owner = app(pid);
    return owner ? node(owner->root) : nullptr;
}

std::optional<std::int32_t> SimulatedElementStore::pidOf(SimulatedNodeId id) const {
    const SimulatedNode* n = node(id);
    return n ? std::optional(n->pid) : std::nullopt;
}

std::optional<std::uint32_t> SimulatedElementStore::boundWindow(SimulatedNodeId id) const {
    const SimulatedNode* n = node(id);
    return n && n->windowId != 0 ? std::optional(n->windowId) : std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedElementStore::findByIdentifier(std::int32_t pid,
                                                                       std::string_view identifier) const {
    // No live root, nothing to search.
    const SimulatedNode* root = liveRoot(pid);
    if (!root) {
        return std::nullopt;
    }
    // First match in breadth-first order, so of two nodes with the same identifier the one fewer
    // levels down wins; only text identifiers compare.
    for (const SimulatedNodeId id : descendants(root->id)) {
        const SimulatedNode& n = *node(id);
        const auto found = n.attributes.find(AXAttribute::identifier);
        if (found != n.attributes.end() && found->second.value.asText() &&
            *found->second.value.asText() == identifier) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<SimulatedAttribute> SimulatedElementStore::derived(const SimulatedNode& n,
                                                                 std::string_view name) const {
    // Most names a batched read asks for are neither stored nor derived: they are answered before the
    // node's app and text state are looked at.
    if (!isDerivedName(name)) {
        return std::nullopt;
    }
    const bool root = isRoot(n);
    if (name == AXAttribute::children) {
        // Dead children are left out of the list.
        return SimulatedAttribute{liveChildren(n)};
    }
    // The parent's handle is given even when the parent has died; a node with no parent answers
    // nothing for this name.
    if (name == AXAttribute::parent && n.parent != 0) {
        return SimulatedAttribute{AXValue::ofElement(handle(n.parent))};
    }
    // A window and the application element answer no window of their own; any other node takes its
    // nearest window ancestor.
    if (name == AXAttribute::window && !root && n.role() != AXRole::window) {
        const auto window = windowOf(n);
        return window ? std::optional(SimulatedAttribute{AXValue::ofElement(handle(*window))}) : std::nullopt;
    }
    // Only the root's live children with the window role; windows nested deeper are not listed.
    if (root && name == AXAttribute::windows) {
        std::vector<AXValue> windows;
        for (const SimulatedNodeId child : n.children) {
            if (isAlive(child) && node(child)->role() == AXRole::window) {
                windows.push_back(AXValue::ofElement(handle(child)));
            }
        }
        return SimulatedAttribute{AXValue::ofArray(std::move(windows))};
    }
    if (root && name == AXAttribute::menuBar) {
        for (const SimulatedNodeId child : n.children) {
            if (isAlive(child) && node(child)->role() == AXRole::menuBar) {
                return SimulatedAttribute{AXValue::ofElement(handle(child))};
            }
        }
        // No menu bar: the name is unsupported rather than answered with an error value.
        return std::nullopt;
    }
    if (root && name == AXAttribute::focusedUIElement) {
        const auto focused = focusedNode(n.pid);
        if (!focused) {
            // Supported but empty: noValue, unlike the menuBar case, which answers nothing.
            return SimulatedAttribute{AXValue(), AXError::noValue};
        }
        return SimulatedAttribute{AXValue::ofElement(handle(*focused))};
    }
    // These two names are derived only for editable text; elsewhere they are unsupported unless
    // stored.
    if (n.isEditableText() &&
        (name == AXAttribute::numberOfCharacters || name == AXAttribute::selectedText)) {
        const std::string_view text = n.text();
        if (name == AXAttribute::numberOfCharacters) {
            // Length in UTF-16 units, the unit the selected range is given in.
            return SimulatedAttribute{AXValue::ofInteger(Text::utf16Length(text))};
        }
        // Both ends of the UTF-16 range become UTF-8 byte offsets into the text, a negative length
        // counting as 0. Example: text "héllo" with range {1, 2} gives offsets 1 and 4, and the
        // selected text "él".
        const AXRange range = *n.attributes.find(AXAttribute::selectedTextRange)->second.value.asRange();
        const std::size_t start = Text::utf8OffsetOfUTF16Units(text, range.location);
        const std::size_t end =
            Text::utf8OffsetOfUTF16Units(text, range.location + std::max<std::int64_t>(range.length, 0));
        // The selected text reads as settable.
        return SimulatedAttribute{AXValue::ofText(std::string(text.substr(start, end - start))),
                                  AXError::success, true};
    }
    return std::nullopt;
}

bool SimulatedElementStore::answersDerived(const SimulatedNode& n, std::string_view name) const {
    // Whether derived() answers the name, decided without building the value (a handle per child or
    // window): listing names must not cost as much as reading them.
    const bool root = isRoot(n);
    // children is always answered, and windows and focusedUIElement on the root even when empty or
    // noValue.
    if (name == AXAttribute::children ||
        (root && (name == AXAttribute::windows || name == AXAttribute::focusedUIElement))) {
        return true;
    }
    if (name == AXAttribute::parent) {
        return n.parent != 0;
    }
    if (name == AXAttribute::window) {
        // windowOf walks parents without allocating, so listing this stays cheap on every node.
        return !root && n.role() != AXRole::window && windowOf(n);
    }
    // Listed only when the root has a live menu bar child, matching derived() answering nothing
    // otherwise.
    if (name == AXAttribute::menuBar) {
        return root && std::any_of(n.children.begin(), n.children.end(), [&](SimulatedNodeId child) {
                   return isAlive(child) && node(child)->role() == AXRole::menuBar;
               });
    }
    return (name == AXAttribute::numberOfCharacters || name == AXAttribute::selectedText) &&
           n.isEditableText();
}

bool SimulatedElementStore::isRoot(const SimulatedNode& n) const {
    const App* owner = app(n.pid);
    // Compared with the root apps_ records now, so a node whose pid has no app is never a root.
    return owner && owner->root == n.id;
}

AXValue SimulatedElementStore::liveChildren(const SimulatedNode& n) const {
    std::vector<AXValue> children;
    children.reserve(n.children.size());
    for (const SimulatedNodeId child : n.children) {
        if (isAlive(child)) {
            children.push_back(AXValue::ofElement(handle(child)));
        }
    }
    return AXValue::ofArray(std::move(children));
}

std::optional<SimulatedNodeId> SimulatedElementStore::windowOf(const SimulatedNode& start) const {
    // Asked for on every element of a walk, so nothing is allocated: a chain of primary parents longer
    // than the node count has come round in a circle.
    std::size_t steps = 0;
    // The start node itself is not checked: the walk begins at its parent and ends at a dead or
    // absent parent.
    for (const SimulatedNode* n = node(start.parent); n && steps++ < slots_.size(); n = node(n->parent)) {
        if (n->role() == AXRole::window) {
            return n->id;
        }
    }
    return std::nullopt;
}

std::vector<SimulatedNodeId> SimulatedElementStore::nodesOf(std::int32_t pid) const {
    std::vector<SimulatedNodeId> found;
    // Scans every slot, so the pid's nodes include detached and unreachable ones, not just those
    // under its root.
    for (const Slot& slot : slots_) {
        if (slot.node && slot.node->pid == pid) {
            found.push_back(slot.node->id);
        }
    }
    return found;
}

// --- Writes -----------------------------------------------------------------------------------------

AXError SimulatedElementStore::write(SimulatedNodeId id, std::string_view name, const AXValue& value) {
    SimulatedNode& n = liveNode(id);
    // A name never set gets an entry here, so the write adds the attribute.
    SimulatedAttribute& stored = n.attributes[name];
    // A control that holds a point, a size, a range or a flag does not take another kind of value.
    const AXValue::Kind kind = stored.value.kind();
    const bool strict = kind == AXValue::Kind::point || kind == AXValue::Kind::size ||
                        kind == AXValue::Kind::range || kind == AXValue::Kind::boolean;
    // Example: a boolean attribute refuses a text value with illegalArgument and keeps its old
    // value.
    if (strict && value.kind() != kind) {
        return AXError::illegalArgument;
    }
    // A window carries its contents along when it moves.
    if (name == AXAttribute::position && n.role() == AXRole::window && stored.value.asPoint() &&
        value.asPoint()) {
        move(id, value.asPoint()->x - stored.value.asPoint()->x,
             value.asPoint()->y - stored.value.asPoint()->y);
    }
    // Stored after move(), which has already shifted the window's own position by the same delta,
    // so the result is the new point either way.
    stored.value = value;
    return AXError::success;
}

void SimulatedElementStore::move(SimulatedNodeId id, double dx, double dy) {
    // descendants includes the node itself; only position and activation point entries already
    // holding a point move.
    for (const SimulatedNodeId inside : descendants(id)) {
        SimulatedNode& moved = *node(inside);
        for (const std::string_view pointName : {AXAttribute::position, AXAttribute::activationPoint}) {
            const auto point = moved.attributes.find(pointName);
            if (point != moved.attributes.end() && point->second.value.asPoint()) {
                const Point old = *point->second.value.asPoint();
                point->second.value = AXValue::ofPoint({old.x + dx, old.y + dy});
            }
        }
    }
}

// --- Liveness ---------------------------------------------------------------------------------------

void SimulatedElementStore::killSubtree(SimulatedNodeId id) {
    if (!node(id)) {
        return;
    }
    // Unlinks it from its primary parent's lists first; other parents that list it through
    // appendChild keep the id, which their reads skip as dead.
    if (SimulatedNode* parentNode = node(node(id)->parent)) {
        std::erase(parentNode->children, id);
        std::erase(parentNode->owned, id);
    }
    // Kills everything reached through primary parents, the node included.
    markDead(descendants(id));
}

SimulatedNodeId SimulatedElementStore::rebuildSubtree(SimulatedNodeId id) {
    const SimulatedNode& old = liveNode(id);
    const std::int32_t pid = old.pid;
    // Rebuilding an app's root restarts its whole tree; the new root is answered.
    if (isRoot(old)) {
        processRestarted(pid);
        return apps_.at(pid).root;
    }
    const SimulatedNodeId parentId = old.parent;
    const std::vector<SimulatedNodeId> replaced = descendants(id);
    // The copy takes the same parent and is made while the old nodes still live, since cloneTree
    // reads them.
    const auto copies = cloneTree(id, parentId);
    const SimulatedNodeId copy = copies.at(id);
    if (SimulatedNode* parentNode = node(parentId)) {
        // The copy takes the original's place in the parent's children, owned list and submenu, so
        // order is kept.
        std::replace(parentNode->children.begin(), parentNode->children.end(), id, copy);
        std::replace(parentNode->owned.begin(), parentNode->owned.end(), id, copy);
        if (parentNode->submenu == id) {
            parentNode->submenu = copy;
        }
    }
    if (App* owner = app(pid)) {
        // Focus inside the rebuilt subtree follows to its copy; focus elsewhere stays.
        if (const auto focused = copies.find(owner->focused); focused != copies.end()) {
            owner->focused = focused->second;
        }
    }
    // Killed last: the old ids go dead and markDead drops any of them from the apps' open items.
    markDead(replaced);
    return copy;
}

void SimulatedElementStore::processEnded(std::int32_t pid) {
    // Every node of the pid dies, not only those under its root.
    markDead(nodesOf(pid));
    apps_.erase(pid);
    // The pid's focus and its window records go with it.
    if (focusedPid_ == pid) {
        focusedPid_.reset();
    }
    std::erase_if(windows_, [pid](const SimulatedWindow& window) { return window.ownerPid == pid; });
}

void SimulatedElementStore::processRestarted(std::int32_t pid) {
    App* owner = app(pid);
    if (!owner) {
        return;
    }
    // Taken before cloning, so only the old nodes, reachable or not, are killed at the end.
    const std::vector<SimulatedNodeId> old = nodesOf(pid);
    if (liveRoot(pid)) {
        // New parent 0: the copied root has none. Its applicationRoot flag is copied, so the pid's
        // application handles now reach the copy.
        const auto copies = cloneTree(owner->root, 0);
        const auto focused = copies.find(owner->focused);
        // Focus outside the copied tree, or none, becomes 0.
        owner->focused = focused == copies.end() ? 0 : focused->second;
        owner->root = copies.at(owner->root);
    } else {
        // Its tree was killed: it starts again with an empty one.
        owner->focused = 0;
        // An empty role: the new root has no role attribute until one is set.
        owner->root = newNode(pid, "");
        node(owner->root)->applicationRoot = true;
    }
    // A restarted app starts with no open items.
    owner->openItems.clear();
    markDead(old);
}

std::unordered_map<SimulatedNodeId, SimulatedNodeId>
SimulatedElementStore::cloneTree(SimulatedNodeId root, SimulatedNodeId newParent) {
    // Only nodes reached through primary parents are copied; anything they list outside the
    // subtree keeps its original id.
    const std::vector<SimulatedNodeId> originals = descendants(root);
    std::unordered_map<SimulatedNodeId, SimulatedNodeId> copies;
    // The first pass makes every copy so the second can map any id in the subtree, whatever the
    // order. Nodes sit behind unique_ptr, so newNode growing slots_ does not move `from`.
    for (const SimulatedNodeId original : originals) {
        const SimulatedNode& from = *node(original);
        const SimulatedNodeId id = newNode(from.pid, "");
        SimulatedNode& to = *node(id);
        to.applicationRoot = from.applicationRoot;
        to.attributes = from.attributes;
        to.actions = from.actions;
        // Handlers are copied with the node, so the copy answers actions and writes as the
        // original did.
        to.actionHandlers = from.actionHandlers;
        to.writeHandlers = from.writeHandlers;
        to.parameterizedNames = from.parameterizedNames;
        to.attributeNamesReply = from.attributeNamesReply;
        to.actionNamesReply = from.actionNamesReply;
        to.batch = from.batch;
        to.latency = from.latency;
        to.windowId = from.windowId;
        copies.emplace(original, id);
    }
    const auto mapped = [&](SimulatedNodeId id) {
        const auto found = copies.find(id);
        // Ids outside the subtree map to themselves.
        return found == copies.end() ? id : found->second;
    };
    // Element values pointing into the subtree are redirected to the copies, inside arrays too;
    // application and system-wide handles and handles to other nodes stay as they are.
    const std::function<void(AXValue&)> remap = [&](AXValue& value) {
        if (const AXHandle* element = value.asElement()) {
            const SimulatedElementHandle* body = handleBody(*element);
            if (body && body->kind == SimulatedElementHandle::Kind::node && copies.count(body->node)) {
                value = AXValue::ofElement(handle(copies.at(body->node)));
            }
        } else if (std::vector<AXValue>* items = value.asArray()) {
            std::for_each(items->begin(), items->end(), remap);
        }
    };
    for (const SimulatedNodeId original : originals) {
        const SimulatedNode& from = *node(original);
        SimulatedNode& to = *node(copies.at(original));
        // The root takes `newParent`; every other copy's parent is mapped, staying the original id
        // when it lay outside.
        to.parent = original == root ? newParent : mapped(from.parent);
        to.children.clear();
        std::transform(from.children.begin(), from.children.end(), std::back_inserter(to.children), mapped);
        std::transform(from.owned.begin(), from.owned.end(), std::back_inserter(to.owned), mapped);
        // 0 stays 0: no submenu.
        to.submenu = from.submenu == 0 ? 0 : mapped(from.submenu);
        // Runs over the copied attributes, so the original's values keep their handles.
        for (auto& [name, attribute] : to.attributes) {
            remap(attribute.value);
        }
    }
    return copies;
}

void SimulatedElementStore::markDead(const std::vector<SimulatedNodeId>& nodes) {
    // A dead node answers nothing but "invalid element", which its id alone tells: nothing of it is
    // kept, so that apps rebuilt and relaunched for hours leave nothing behind.
    for (const SimulatedNodeId id : nodes) {
        // An id already dead, or listed twice, is skipped, so no slot is freed twice.
        if (node(id)) {
            const std::size_t index = slotIndex(id);
            slots_[index].node.reset();
            // Raising the generation makes every id this slot has handed out fail node()'s check.
            ++slots_[index].generation;
            // The next newNode takes this slot again.
            freeSlots_.push_back(index);
        }
    }
    // Open items that died are dropped from every app, not only from the app of the killed nodes.
    for (auto& [pid, owner] : apps_) {
        std::erase_if(owner.openItems, [&](SimulatedNodeId item) { return !isAlive(item); });
    }
}

} // namespace kestrio::Platform
