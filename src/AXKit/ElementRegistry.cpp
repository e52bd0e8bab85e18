/*
 * Issues and resolves a registry's short element references. entryFor gives each distinct element
 * one reference and records a reverse link, so naming a known element again costs one lookup.
 * resolve checks a stored reference against its process's start time and its element's readiness.
 * A gone element with a recorded locator is looked for again by a fresh, bounded walk of its app,
 * whose temporary names are turned back into registry references. Ended apps, and dead references
 * once storage passes a moving threshold, are dropped through forget, which keeps storage_,
 * elementToRef_ and the parent links in step.
 */
#include "AXKit/ElementRegistry.h"

#include "AXKit/AXSnapshot.h"
#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/Snapshot/LocatorMatcher.h"

#include <charconv>
#include <unordered_set>
#include <utility>

namespace kestrio {

namespace {

constexpr char refPrefix = 'e';
// Names of a re-find's own walk; they never enter the registry.
constexpr char temporaryPrefix = 't';
// These bound a re-find's walk: seconds for the whole walk and the depth handed to
// AXSnapshot::build, however deep the lost element sat.
constexpr double refindBudgetSeconds = 5.0;
constexpr std::int64_t refindMaxDepth = 8;
// A pruning pass starts at most once per interval and probes for at most its budget. After a pass
// that found little dead, the threshold is set this headroom above the count left.
constexpr double pruneIntervalSeconds = 30.0;
constexpr double pruneBudgetSeconds = 0.5;
constexpr std::int64_t pruneHeadroom = 1000;

// The position of a temporary reference in its walk's list, when it is one.
std::optional<std::size_t> temporaryIndex(const std::string& ref) {
    // Only a "t" followed by at least one character qualifies, so "t" alone and any "e" reference
    // are not temporary.
    if (ref.size() < 2 || ref.front() != temporaryPrefix) {
        return std::nullopt;
    }
    std::size_t index = 0;
    const char* end = ref.data() + ref.size();
    // from_chars must consume the whole rest of the text: "t12" gives 12, while "t12x" or "t-1"
    // gives nothing.
    const auto [ptr, error] = std::from_chars(ref.data() + 1, end, index);
    return error == std::errc() && ptr == end ? std::optional(index) : std::nullopt;
}

} // namespace

// The counter is raised before use, so the first reference is "e1".
std::string ElementRegistry::RefAllocator::next() {
    ++counter_;
    return refPrefix + std::to_string(counter_);
}

ElementRegistry::ElementRegistry(Platform::Services services) : services_(std::move(services)) {}

// A pid of 0 or below names no single process (signals to it reach process groups), so it is never
// probed: its start time is unknown and it counts as not alive.
std::optional<std::uint64_t> ElementRegistry::startTime(std::int32_t pid) const {
    // Without a process probe no start time is recorded, so such references never turn stale
    // through a start-time mismatch.
    if (pid <= 0 || !services_.processProbe) {
        return std::nullopt;
    }
    return services_.processProbe->startTimeMicros(pid);
}

// --- References --------------------------------------------------------------------------------------

std::string ElementRegistry::handle(const AXElement& element, std::optional<std::int32_t> pid) {
    return refFor(element, pid);
}

std::string ElementRegistry::handle(const AXElement& element, const Owner& owner) {
    return entryFor(element, owner).first;
}

ElementRegistry::Owner ElementRegistry::owner(std::int32_t pid) const {
    return Owner{pid, startTime(pid)};
}

std::string ElementRegistry::refFor(const AXElement& element, std::optional<std::int32_t> pid) {
    return entryFor(element, pid ? std::optional(owner(*pid)) : std::nullopt).first;
}

ElementRegistry::Storage::value_type& ElementRegistry::entryFor(const AXElement& element,
                                                                const std::optional<Owner>& owner) {
    // A known element keeps its reference, and its stored element is replaced by the equal one
    // just given.
    if (const auto known = elementToRef_.find(element); known != elementToRef_.end()) {
        Stored& stored = known->second->second;
        stored.element = element;
        if (owner) {
            stored.pid = owner->pid;
            stored.processStartTime = owner->startTime;
        }
        return *known->second;
    }
    std::string ref = allocator_.next();
    const std::optional<std::int32_t> pid = owner ? std::optional(owner->pid) : std::nullopt;
    const std::optional<std::uint64_t> started = owner ? owner->startTime : std::nullopt;
    // The allocator never repeats a text, so this emplace always inserts. The reverse map keeps
    // the new node's address, which stays valid across rehashes until forget erases the entry.
    const auto entry = storage_.emplace(std::move(ref), Stored{element, std::nullopt, pid, started}).first;
    elementToRef_.emplace(element, &*entry);
    return *entry;
}

std::optional<AXElement> ElementRegistry::element(const std::string& ref) const {
    const auto stored = storage_.find(ref);
    return stored == storage_.end() ? std::nullopt : std::optional(stored->second.element);
}

RefResolution ElementRegistry::resolve(const std::string& ref) {
    const auto entry = storage_.find(ref);
    if (entry == storage_.end()) {
        return RefResolution::unknown();
    }
    const Stored& stored = entry->second;
    // A start-time mismatch proves that the pid now names another process. With either value
    // unknown, this check is skipped and readiness decides.
    if (stored.pid && stored.processStartTime) {
        const std::optional<std::uint64_t> current = startTime(*stored.pid);
        if (current && *current != *stored.processStartTime) {
            return RefResolution::stale();
        }
    }
    // An element of an ended process can answer as a silent one does (an app's own element does): it
    // is as dead as one that answers "invalid element".
    const AXElement::Readiness readiness = stored.element.readiness();
    // A dead element is gone. An unanswered one is gone only if its owner process ended or was
    // replaced; otherwise it counts as live, like a busy app.
    const bool gone = readiness == AXElement::Readiness::dead ||
                      (readiness == AXElement::Readiness::unanswered && ownerProcessIsGoneOrReplaced(ref));
    if (!gone) {
        return RefResolution::resolved(stored.element);
    }
    // With no locator or no pid there is nothing to look for, so the reference is dropped and
    // later resolves as unknown.
    if (!stored.locator || !stored.pid) {
        evict(ref);
        return RefResolution::stale();
    }
    // The re-find issues references and may rehash storage: work from a copy.
    const Stored dead = stored;
    return refind(dead);
}

RefResolution ElementRegistry::refind(const Stored& stored) {
    if (!services_.accessibility) {
        return RefResolution::stale();
    }
    // The walk starts from the application element of the recorded pid, using the registry's own
    // app timeout.
    const AXElement app = AXElement::application(*services_.accessibility, *stored.pid);
    app.setMessagingTimeout(applicationTimeoutSeconds);
    std::vector<AXElement> named;
    // Each element the walk names gets "t" plus its index in `named`. A temporary name therefore
    // maps back to its element, and the walk itself issues no registry references.
    const AXSnapshot::BuildResult tree =
        AXSnapshot::build(app, refindMaxDepth, Platform::Deadline(clock(), refindBudgetSeconds),
                          [&named](const AXElement& element) {
                              std::string ref = temporaryPrefix + std::to_string(named.size());
                              named.push_back(element);
                              return ref;
                          });

    // The element a temporary reference named, under its own registry reference.
    const auto adopt = [&](const std::string& temporary) -> std::optional<std::pair<AXElement, std::string>> {
        const std::optional<std::size_t> index = temporaryIndex(temporary);
        if (!index || *index >= named.size()) {
            return std::nullopt;
        }
        const AXElement& element = named[*index];
        // Only elements picked from the walk enter the registry, under their existing or a new
        // reference, owned by the pid they report.
        return std::pair(element, refFor(element, element.pid()));
    };

    // The stored locator is matched against the fresh tree. One match resolves to that element,
    // several give their registry references as candidates, and anything else is stale.
    const LocatorMatch match = LocatorMatcher::resolve(*stored.locator, tree.root);
    if (match.isResolved()) {
        auto adopted = adopt(match.ref());
        // A matched reference that is not one of this walk's temporaries is answered as stale.
        return adopted ? RefResolution::resolved(std::move(adopted->first)) : RefResolution::stale();
    }
    if (match.isAmbiguous()) {
        std::vector<std::string> refs;
        for (const std::string& candidate : match.candidates()) {
            // Candidates that do not map back to the walk are skipped, so the list can be shorter
            // than the matcher's, or empty.
            if (auto adopted = adopt(candidate)) {
                refs.push_back(std::move(adopted->second));
            }
        }
        return RefResolution::ambiguous(std::move(refs));
    }
    return RefResolution::stale();
}

bool ElementRegistry::ownerProcessIsGoneOrReplaced(const std::string& ref) const {
    const auto entry = storage_.find(ref);
    if (entry == storage_.end() || !entry->second.pid) {
        return false;
    }
    const std::int32_t pid = *entry->second.pid;
    // A probe answering "no such process" settles it. Any other answer falls through to the
    // start-time comparison, which needs both a recorded and a current start time.
    if (pid > 0 && services_.processProbe &&
        services_.processProbe->signalProbe(pid) == Platform::ProcessSignalProbe::noSuchProcess) {
        return true;
    }
    if (!entry->second.processStartTime) {
        return false;
    }
    const std::optional<std::uint64_t> current = startTime(pid);
    // A process whose start time cannot be read now is not called replaced.
    return current && *current != *entry->second.processStartTime;
}

void ElementRegistry::forget(const std::string& ref, bool withParentLink) {
    if (withParentLink) {
        controlParents_.erase(ref);
    }
    const auto entry = storage_.find(ref);
    if (entry == storage_.end()) {
        return;
    }
    // The reverse link is erased only when it points at this very entry. The parent link above is
    // dropped even when storage holds no such reference.
    if (const auto reverse = elementToRef_.find(entry->second.element);
        reverse != elementToRef_.end() && reverse->second == &*entry) {
        elementToRef_.erase(reverse);
    }
    storage_.erase(entry);
}

void ElementRegistry::evict(const std::string& ref) {
    forget(ref, false);
}

void ElementRegistry::evictDeadApps() {
    std::unordered_set<std::int32_t> dead;
    // Only pids that have a stored control tree are probed; references of other apps stay whatever
    // their state.
    for (const auto& [pid, tree] : controlTrees_) {
        if (!Platform::processMayRun(services_, pid)) {
            dead.insert(pid);
        }
    }
    if (dead.empty()) {
        return;
    }
    for (const std::int32_t pid : dead) {
        controlTrees_.erase(pid);
        lastSnapshots_.erase(pid);
    }
    // References are gathered first and forgotten afterwards, because forget erases from storage_
    // and would invalidate this loop's iterators.
    std::vector<std::string> doomed;
    for (const auto& [ref, stored] : storage_) {
        if (dead.contains(stored.pid.value_or(-1))) {
            doomed.push_back(ref);
        }
    }
    for (const std::string& ref : doomed) {
        forget(ref, true);
    }
}

std::optional<ElementRegistry::LiveAncestor>
ElementRegistry::liveAncestor(const std::string& ref, const Platform::Deadline& deadline) const {
    // An app that lists an ancestor among an element's children makes the links circular; a
    // reference met again ends the climb.
    std::unordered_set<std::string> seen;
    std::string current = ref;
    // insert fails on a reference already met, ending the loop. A reference no longer in storage
    // is passed through by its parent link rather than stopping the climb.
    while (seen.insert(current).second) {
        if (const auto entry = storage_.find(current); entry != storage_.end()) {
            const AXElement& element = entry->second.element;
            if (isAliveBy(element, deadline)) {
                return LiveAncestor{element, current};
            }
        }
        // The climb ends without a result at a reference that has no parent link, such as a tree's
        // root.
        const auto parent = controlParents_.find(current);
        if (parent == controlParents_.end()) {
            return std::nullopt;
        }
        current = parent->second;
    }
    return std::nullopt;
}

// --- Pruning -----------------------------------------------------------------------------------------

void ElementRegistry::pruneDeadHandlesIfLarge() {
    const auto count = static_cast<std::int64_t>(storage_.size());
    // At or below the floor nothing is probed, and the threshold falls back to the floor, undoing
    // earlier raises.
    if (count <= pruneFloor) {
        pruneThreshold_ = pruneFloor;
        return;
    }
    if (count <= pruneThreshold_) {
        return;
    }
    // Between the floor and the threshold nothing happens. Above the threshold, a pass runs only
    // if none started within the last interval.
    if (sinceLastPrune_ && sinceLastPrune_->elapsedSeconds() <= pruneIntervalSeconds) {
        return;
    }
    // The stopwatch restarts before probing, so a pass cut short by its budget still counts for
    // the interval.
    sinceLastPrune_.emplace(clock());
    const Platform::Deadline deadline(clock(), pruneBudgetSeconds);

    std::int64_t probed = 0;
    bool complete = true;
    std::vector<std::string> dead;
    // Storage is probed in its own unordered order until the deadline, and each alive check waits
    // no longer than what is left.
    for (const auto& [ref, stored] : storage_) {
        if (deadline.expired()) {
            complete = false;
            break;
        }
        ++probed;
        if (!isAliveBy(stored.element, deadline)) {
            dead.push_back(ref);
        }
    }
    for (const std::string& ref : dead) {
        forget(ref, true);
    }
    // A pass that found little dead moves the threshold up, so the next one waits for more references.
    const auto deadCount = static_cast<std::int64_t>(dead.size());
    // Example: 5000 references, stopped after 2600 probed with 100 dead. Since 2600 ≥ 2500 and 100
    // < 260, the threshold becomes 4900 + 1000 = 5900. With 300 dead it would stay unchanged.
    if (probed > 0 && (probed >= count / 2 || complete) && deadCount < probed / 10) {
        pruneThreshold_ = static_cast<std::int64_t>(storage_.size()) + pruneHeadroom;
    }
    // Baselines and control trees of ended apps are swept only when a pass has run.
    std::erase_if(lastSnapshots_,
                  [this](const auto& entry) { return !Platform::processMayRun(services_, entry.first); });
    std::erase_if(controlTrees_,
                  [this](const auto& entry) { return !Platform::processMayRun(services_, entry.first); });
}

// A function-local static, created once on first use and shared by every registry in the process.
std::mutex& ElementRegistry::systemWideTimeoutLock() {
    static std::mutex lock;
    return lock;
}

} // namespace kestrio
