#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/RefResolution.h"
#include "KestrioMCPCore/Control/ControlNode.h"
#include "KestrioMCPCore/Snapshot/Diff.h"
#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "KestrioMCPCore/Snapshot/Locator.h"
#include "Platform/Deadline.h"
#include "Platform/Geometry.h"
#include "Platform/Services.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestrio {

// The accessibility memory of one connection: the short element references ("e1", "e2", ...) every
// tool result shows, the live element behind each, the control trees last shown per app with the
// parent links between their references, and the per-app change baselines. It also answers searches,
// focus and hit-test questions and walks menu bars, handing back references for what it finds.
//
// No lock: a registry lives on its connection's serial queue and is never used from two threads at
// once. Its platform (accessibility, process probe, clock) comes from the bundle given at creation.
class ElementRegistry final {
public:
    // The description of one element handed back with its reference.
    struct Match {
        std::string ref;
        // RoleNames::humanize of the raw role ("AXUnknown" when absent) and the subrole.
        std::string role;
        // The first non-empty of title, description and help.
        std::optional<std::string> title;
        std::optional<std::string> identifier;
        std::optional<Platform::Rect> frame;
        // Display labels of the raw action names, duplicates dropped.
        std::vector<std::string> actions;
        std::optional<std::string> value;
        std::optional<std::string> valueDescription;
        std::optional<std::string> url;

        bool operator==(const Match&) const = default;
    };

    // How complete a search was.
    struct FindDiagnostics {
        // Elements taken from the queue and examined.
        std::int64_t scanned = 0;
        std::int64_t elapsedMs = 0;
        // The deadline came before the queue was empty.
        bool budgetExhausted = false;
        // The search stopped at `limit` matches.
        bool truncatedByLimit = false;
        // Elements queued but not examined when the search ended.
        std::int64_t unexploredFrontier = 0;
        // An examined element at the depth limit had children, which were not queued.
        bool depthLimited = false;
        // An examined element of the running app did not answer (at all, or for its children): what it
        // holds is unknown.
        bool unanswered = false;

        bool searchWasExhaustive() const {
            return !budgetExhausted && unexploredFrontier == 0 && !depthLimited && !unanswered;
        }
        bool operator==(const FindDiagnostics&) const = default;
    };

    struct SearchResult {
        std::vector<Match> matches;
        FindDiagnostics diagnostics;
    };

    // What a search looks for; each filter that is present must hold.
    struct SearchQuery {
        // Contained, ignoring case, in any of label, value, value description, placeholder, URL and
        // identifier; an empty query filters nothing.
        std::optional<std::string> query{};
        // The raw role with or without its "AX", or the humanized type, in any letter case.
        std::optional<std::string> role{};
        // Contained, ignoring case, in the label (the first non-empty of title, description and help).
        std::optional<std::string> titleContains{};
        // Equal to the identifier, case included.
        std::optional<std::string> identifier{};
        // Contained, ignoring case, in the value.
        std::optional<std::string> valueContains{};
        // True keeps only elements with actions; false filters nothing.
        std::optional<bool> actionable{};
        // Below 1, the search answers nothing without reading the app.
        std::int64_t limit = 20;
        // The application element has depth 0; elements at this depth are examined, not expanded.
        std::int64_t maxDepth = 64;
        // Seconds.
        double budget = 5.0;
    };

    // Why openMenu stopped, in its own words for the agent ("menu item not found: Close").
    struct MenuFailure {
        std::string description;
    };
    // The opened path in words ("opened: File > Save"), or why it stopped.
    using MenuResult = std::variant<std::string, MenuFailure>;

    struct LiveAncestor {
        AXElement element;
        std::string ref;
    };

    struct SnapshotResult {
        ElementNode root;
        // Elements of the running app may be missing anywhere (the walk stopped at its deadline, or the
        // app itself did not answer): those the walk did not reach are not gone. The snapshot of an
        // app whose process has ended is never partial: nothing of it is left to reach.
        bool partial = false;
        // The references of the elements that answered nothing (see AXSnapshot::BuildResult).
        std::vector<std::string> unanswered{};
        // The references of the running app's elements that did not answer for their children: only
        // below them may elements be missing (see AXSnapshot::BuildResult).
        std::vector<std::string> unreadBelow{};

        // Every node under its reference, but those of elements that answered nothing: a node whose
        // attributes are unknown is left out of a comparison like one the walk did not reach. What
        // the snapshot could not read below `unreadBelow` is taken as `before` holds it, so a
        // comparison with `before` reports none of it removed.
        Diff::FlatSnapshot comparableNodes(const Diff::FlatSnapshot& before = {}) const;
    };

    struct Changes {
        ElementDiff diff;
        bool partial = false;
    };

    explicit ElementRegistry(Platform::Services services);
    ElementRegistry(const ElementRegistry&) = delete;
    ElementRegistry& operator=(const ElementRegistry&) = delete;

    const Platform::Services& services() const { return services_; }

    // The process references are issued for: its pid and that process's start time.
    struct Owner {
        std::int32_t pid = 0;
        std::optional<std::uint64_t> startTime;
    };

    // --- References --------------------------------------------------------------------------------
    // The element's reference: the one it already has (an equal element counts as the same), else a
    // new one. With a pid, the stored pid and process start time are refreshed; without, kept.
    std::string handle(const AXElement& element, std::optional<std::int32_t> pid);
    // The same with the owner read beforehand (see owner()): a walk that names every element of an app
    // reads the process start time once, not once per element.
    std::string handle(const AXElement& element, const Owner& owner);
    // The pid with its process start time as read now.
    Owner owner(std::int32_t pid) const;
    // The element stored under the reference, alive or not; nothing for a reference not held.
    std::optional<AXElement> element(const std::string& ref) const;
    // The live element, or candidates found again after the app rebuilt its interface. An element
    // that does not answer counts as live while its process runs.
    RefResolution resolve(const std::string& ref);
    // The process recorded with the reference has ended or its pid now names another process.
    bool ownerProcessIsGoneOrReplaced(const std::string& ref) const;
    void evict(const std::string& ref);
    // Forgets trees, baselines and references of every app with a stored tree whose process ended.
    void evictDeadApps();
    // The reference itself or its nearest ancestor (through the stored trees' parent links) whose
    // element is still there. An element that does not answer counts as there; each check waits no
    // longer than what is left before the deadline (see ElementTimeout).
    std::optional<LiveAncestor> liveAncestor(const std::string& ref,
                                             const Platform::Deadline& deadline) const;

    // --- Control trees and change baselines ---------------------------------------------------------
    // Replaces the app's stored tree and the parent links that go with it.
    void storeControlTree(ControlNode tree, std::int32_t pid);
    // Replaces the node of `ref` in its app's stored tree by `subtree`.
    void updateControlTree(const std::string& ref, const ControlNode& subtree);
    std::optional<ControlNode> controlNode(const std::string& ref) const;
    // The nearest window, dialog or sheet at or above the reference in the stored trees.
    std::optional<std::string> windowAncestor(const std::string& ref) const;
    std::optional<std::string> parentRef(const std::string& ref) const;
    // Child reference to parent reference, over the stored trees of every app.
    const std::unordered_map<std::string, std::string>& controlParents() const { return controlParents_; }
    // A raw snapshot of the app in which every element carries its reference and gets a locator.
    SnapshotResult snapshot(std::int32_t pid, std::int64_t maxDepth, double budgetSeconds);
    // What was added, removed or changed in the app since the previous call for it, naming the
    // elements below which nothing could be compared (ElementDiff::unreadBelow).
    Changes getChanges(std::int32_t pid, std::int64_t maxDepth);

    // --- Search, focus, hit-testing and menus ------------------------------------------------------
    // Breadth-first from the app's element, within the query's budget: each read waits for the app
    // no longer than what is left of it (see ElementTimeout).
    SearchResult search(std::int32_t pid, const SearchQuery& query);
    // The element with the keyboard focus anywhere in the session.
    std::optional<Match> focused();
    // The element under a screen point, in global coordinates.
    std::optional<Match> elementAt(float x, float y);
    // Presses one menu-bar or menu item per title of the path, in order; a menu it opened before a
    // failure is closed again. A menu bar or item that went unanswered is said to be unread rather
    // than missing, unless the app's process has ended.
    MenuResult openMenu(std::int32_t pid, const std::vector<std::string>& path);
    // The element's reference and description.
    Match registerElement(const AXElement& element);

    // Shared with the wait engine, which describes and filters elements the same way.
    static std::vector<std::string> displayActions(const AXElement& element);
    static Match makeMatch(const std::string& ref, const AXElement::SnapshotAttributes& attributes,
                           std::vector<std::string> actions);
    static bool roleFilterMatches(const std::string& filter, const std::optional<std::string>& role,
                                  const std::optional<std::string>& subrole);

    // --- Introspection (tests and benchmarks) ------------------------------------------------------
    std::size_t referenceCount() const { return storage_.size(); }
    std::int64_t pruneThreshold() const { return pruneThreshold_; }

    // The smallest pruning threshold.
    static constexpr std::int64_t pruneFloor = 4000;

private:
    // How long the registry's reads of an app element wait for the app.
    static constexpr float applicationTimeoutSeconds = 5.0f;

    struct Stored {
        AXElement element;
        // How to find the element again; recorded by raw snapshots.
        std::optional<Locator> locator;
        std::optional<std::int32_t> pid;
        std::optional<std::uint64_t> processStartTime;
    };

    struct SnapshotBaseline {
        Diff::FlatSnapshot nodesByRef;
        std::optional<std::uint64_t> processStartTime;
    };

    // Issues reference numbers for the registry's whole life: a text is never handed out twice.
    class RefAllocator {
    public:
        std::string next();

    private:
        std::uint64_t counter_ = 0;
    };

    std::string refFor(const AXElement& element, std::optional<std::int32_t> pid);
    RefResolution refind(const Stored& stored);
    void pruneDeadHandlesIfLarge();
    // Removes the reference from storage and the reverse map (and, when asked, its parent link).
    void forget(const std::string& ref, bool withParentLink);
    void removeStaleLinks(const ControlNode& oldTree,
                          const std::unordered_map<std::string, std::string>& newLinks);
    std::optional<std::uint64_t> startTime(std::int32_t pid) const;
    const Platform::Clock& clock() const { return *services_.clock; }

    // A menu-bar item or menu item looked for by title, and whether a read on the way went
    // unanswered: a miss may then be an item not read rather than one not there.
    struct MenuLookup {
        std::optional<AXElement> item;
        bool unanswered = false;
    };
    static MenuLookup findMenuChild(const AXElement& in, const std::string& title);
    static void closeDanglingMenu(const std::optional<AXElement>& from);
    // Process-wide: serialises the timeout changes of the system-wide element across connections.
    static std::mutex& systemWideTimeoutLock();

    using Storage = std::unordered_map<std::string, Stored>;

    // refFor with the owner's start time already read (a walk reads it once, not per element),
    // answering the reference's whole entry.
    Storage::value_type& entryFor(const AXElement& element, const std::optional<Owner>& owner);

    Platform::Services services_;
    RefAllocator allocator_;
    Storage storage_;
    // Each known element to its reference's entry in storage_ (entries keep their address while the
    // map grows), so issuing a known element's reference costs one lookup.
    std::unordered_map<AXElement, Storage::value_type*> elementToRef_;
    std::unordered_map<std::int32_t, SnapshotBaseline> lastSnapshots_;
    std::map<std::int32_t, ControlNode> controlTrees_;
    std::unordered_map<std::string, std::string> controlParents_;
    std::int64_t pruneThreshold_ = pruneFloor;
    // Running since the start of the last pruning pass; none yet.
    std::optional<Platform::Stopwatch> sinceLastPrune_;
};

} // namespace kestrio
