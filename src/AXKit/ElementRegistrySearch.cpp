// Registry search, focus, hit-testing and menu walks: questions about live elements, answered with
// registry references.

#include "AXKit/ElementLabel.h"
#include "AXKit/ElementRegistry.h"
#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/Control/ActionVocab.h"
#include "KestrioMCPCore/Control/RoleNames.h"
#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace kestrio {

namespace {

namespace AXAction = Platform::AXAction;
namespace AXAttribute = Platform::AXAttribute;
namespace AXRole = Platform::AXRole;

// Kept short because the lock shared by every connection is held while the system-wide element
// waits.
constexpr float systemWideTimeoutSeconds = 1.0f;
// Each path step retries its lookup every 0.05 s for up to 1 s, giving a menu that has just opened
// time to fill in.
constexpr double menuLookupSeconds = 1.0;
constexpr double menuRetrySeconds = 0.05;

// Lower-case, because roleFilterMatches compares lower-cased text: a filter of "button" is also
// tried as "axbutton".
constexpr std::string_view rawRolePrefix = "ax";

constexpr std::string_view noMenuBarMessage = "no menu bar";
constexpr std::string_view itemNotFoundMessage = "menu item not found: ";
// A menu bar or item that did not answer may be there: it is not called missing.
constexpr std::string_view menuBarUnansweredMessage =
    "the app did not answer for its menu bar, so whether it has one is unknown — retry in a moment";
constexpr std::string_view itemUnansweredStart = "menu item not read: ";
constexpr std::string_view itemUnansweredEnd =
    " — part of the menu did not answer, so the item may merely be unread rather than absent; retry in a "
    "moment";
constexpr std::string_view pressFailedMessage = "AXPress failed on: ";
constexpr std::string_view openedMessage = "opened: ";
constexpr std::string_view pathSeparator = " > ";

// The needle must already be lower-cased. An absent text contains nothing, so a filter on it
// fails.
bool containsLowercased(const std::optional<std::string>& text, const std::string& lowercasedNeedle) {
    return text && Text::lowercased(*text).find(lowercasedNeedle) != std::string::npos;
}

std::optional<std::string> lowercased(const std::optional<std::string>& text) {
    return text ? std::optional(Text::lowercased(*text)) : std::nullopt;
}

// The filters of one search, lower-cased once.
struct SearchFilters {
    // Absent fields filter nothing. Title, value and query hold lower-cased text, while role and
    // identifier hold the query's own text.
    std::optional<std::string> query{};
    std::optional<std::string> role{};
    std::optional<std::string> title{};
    std::optional<std::string> identifier{};
    std::optional<std::string> value{};

    // Role, title, identifier, value and query, in this order; the action test comes later, since it
    // costs a read of its own.
    bool passAttributeTests(const AXElement::SnapshotAttributes& attributes,
                            const std::optional<std::string>& label) const {
        // Each test returns at the first failure, so the six-text query scan runs only for
        // elements that passed the rest.
        if (role && !ElementRegistry::roleFilterMatches(*role, attributes.role, attributes.subrole)) {
            return false;
        }
        if (title && !containsLowercased(label, *title)) {
            return false;
        }
        // The identifier must be equal, case included; an element with no identifier never equals
        // a present filter.
        if (identifier && attributes.identifier != *identifier) {
            return false;
        }
        if (value && !containsLowercased(attributes.value, *value)) {
            return false;
        }
        if (query) {
            // The query needs only one of these six texts to contain it; containsLowercased skips
            // absent ones.
            const std::optional<std::string>* texts[] = {
                &label,          &attributes.value,     &attributes.valueDescription, &attributes.placeholder,
                &attributes.url, &attributes.identifier};
            return std::any_of(std::begin(texts), std::end(texts),
                               [this](const auto* text) { return containsLowercased(*text, *query); });
        }
        return true;
    }
};

// Depth counts from the application element at 0 and is compared with SearchQuery::maxDepth.
struct QueuedElement {
    AXElement element;
    std::int64_t depth = 0;
};

// The element the system-wide element names, described. The system-wide element's timeout is
// process-wide state, so it is raised and set back only under the lock shared by every connection;
// the element found is read afterwards, outside the lock and under its own timeout, so an app that
// stopped answering holds up only the connection that asked.
template <typename Ask>
std::optional<ElementRegistry::Match> askSystemWide(ElementRegistry& registry, std::mutex& lock,
                                                    const Ask& ask) {
    // Without accessibility there is nothing to ask, and the lock is never taken.
    const std::shared_ptr<Platform::Accessibility>& accessibility = registry.services().accessibility;
    if (!accessibility) {
        return std::nullopt;
    }
    std::optional<AXElement> element;
    {
        // The default timeout is restored before the lock is released, so the next holder finds
        // the default in place.
        const std::lock_guard locked(lock);
        const AXElement systemWide = AXElement::systemWide(*accessibility);
        systemWide.setMessagingTimeout(systemWideTimeoutSeconds);
        element = ask(systemWide);
        systemWide.setMessagingTimeout(ElementTimeout::defaultSeconds);
    }
    if (!element) {
        return std::nullopt;
    }
    // This timeout lives until the return, so registerElement's reads of the found element happen
    // under it, outside the lock.
    const ElementTimeout timeout(*element);
    return registry.registerElement(*element);
}

} // namespace

// --- Describing elements ---------------------------------------------------------------------------

std::vector<std::string> ElementRegistry::displayActions(const AXElement& element) {
    // Raw actions that map to the same display label appear once, in the order first seen.
    std::vector<std::string> labels;
    for (const std::string& raw : element.rawActionNames()) {
        std::string label = ActionVocab::displayLabel(raw);
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

ElementRegistry::Match ElementRegistry::makeMatch(const std::string& ref,
                                                  const AXElement::SnapshotAttributes& attributes,
                                                  std::vector<std::string> actions) {
    // A missing role is humanized as the unknown role, so every match carries a role text.
    const std::string_view role = attributes.role ? std::string_view(*attributes.role) : AXRole::unknown;
    return Match{
        .ref = ref,
        .role = RoleNames::humanize(
            role, attributes.subrole ? std::optional<std::string_view>(*attributes.subrole) : std::nullopt),
        .title = elementLabel(attributes),
        .identifier = attributes.identifier,
        .frame = attributes.frame,
        .actions = std::move(actions),
        .value = attributes.value,
        .valueDescription = attributes.valueDescription,
        .url = attributes.url,
    };
}

bool ElementRegistry::roleFilterMatches(const std::string& filter, const std::optional<std::string>& role,
                                        const std::optional<std::string>& subrole) {
    // An element without a role is compared as an empty raw role.
    const std::string rawRole = role.value_or(std::string());
    const std::string wanted = Text::lowercased(filter);
    const std::string raw = Text::lowercased(rawRole);
    const std::string type = Text::lowercased(
        RoleNames::humanize(rawRole, subrole ? std::optional<std::string_view>(*subrole) : std::nullopt));
    // Example: "Button" matches raw "AXButton" through "ax" + "button"; "AXButton" matches it
    // directly; any filter also matches when the lower-cased humanized type equals it.
    return wanted == raw || wanted == type || std::string(rawRolePrefix) + wanted == raw;
}

ElementRegistry::Match ElementRegistry::registerElement(const AXElement& element) {
    // The element's own pid owns the reference, unlike search, which names matches under the pid
    // it was asked about.
    const std::string ref = refFor(element, element.pid());
    return makeMatch(ref, element.snapshotAttributes(), displayActions(element));
}

// --- Search ----------------------------------------------------------------------------------------

ElementRegistry::SearchResult ElementRegistry::search(std::int32_t pid, const SearchQuery& query) {
    const Platform::Stopwatch stopwatch(clock());
    SearchResult result;
    // A limit below 1, or no accessibility, answers with no matches and all-zero diagnostics,
    // elapsedMs included.
    if (query.limit < 1 || !services_.accessibility) {
        return result;
    }

    const AXElement app = AXElement::application(*services_.accessibility, pid);
    app.setMessagingTimeout(applicationTimeoutSeconds);
    const Platform::Deadline deadline(clock(), query.budget);

    // Role and identifier are kept as given: roleFilterMatches lower-cases on its own, and the
    // identifier compares case included.
    SearchFilters filters{.role = query.role,
                          .title = lowercased(query.titleContains),
                          .identifier = query.identifier,
                          .value = lowercased(query.valueContains)};
    // An empty query is dropped; kept, it would reject elements that have none of the six texts.
    if (std::optional<std::string> lowered = lowercased(query.query); lowered && !lowered->empty()) {
        filters.query = std::move(lowered);
    }
    const bool needsActions = query.actionable.value_or(false);

    FindDiagnostics& diagnostics = result.diagnostics;
    // The queue is never popped, and `next` is the read position, so queue.size() minus scanned
    // later gives the elements left unexamined. `visited` keeps an element listed twice, or
    // reached through a cycle, from being queued again.
    std::vector<QueuedElement> queue{{app, 0}};
    std::unordered_set<AXElement> visited{app};
    std::size_t next = 0;
    while (next < queue.size()) {
        // The deadline is tested before each element, so queued elements left at expiry count as
        // frontier.
        if (deadline.expired()) {
            diagnostics.budgetExhausted = true;
            break;
        }
        const QueuedElement entry = queue[next++];
        ++diagnostics.scanned;

        AXElement::SnapshotAttributes attributes;
        std::vector<std::string> actions;
        bool matched = false;
        {
            // All reads of this element, the action read included, wait no longer than what is
            // left of the deadline. The block ends the timeout before the element is named.
            const ElementTimeout timeout(entry.element, deadline);
            attributes = entry.element.snapshotAttributes(&timeout);
            // Any scanned element whose children went unanswered marks the search; the mark is
            // cleared at the end if the process has ended.
            diagnostics.unanswered = diagnostics.unanswered || attributes.childrenUnanswered;
            matched = filters.passAttributeTests(attributes, elementLabel(attributes));
            if (matched) {
                // Actions are read only for elements that passed the attribute tests; they serve
                // both the actionable filter and the match description.
                actions = displayActions(entry.element);
                matched = !needsActions || !actions.empty();
            }
        }

        if (matched) {
            // Matches are named under the searched pid.
            result.matches.push_back(makeMatch(refFor(entry.element, pid), attributes, std::move(actions)));
            // Reaching the limit stops at once, before this element's children are queued, so they
            // are not counted as frontier.
            if (static_cast<std::int64_t>(result.matches.size()) >= query.limit) {
                diagnostics.truncatedByLimit = true;
                break;
            }
        }

        // An element at maxDepth is examined but not expanded, and depthLimited is set only if it
        // had children. Example: maxDepth 0 examines the application element alone.
        if (entry.depth >= query.maxDepth) {
            diagnostics.depthLimited = diagnostics.depthLimited || !attributes.children.empty();
            continue;
        }
        for (AXElement& child : attributes.children) {
            // Children already seen are dropped, so each element is examined once, at the depth
            // where the breadth-first walk first reached it.
            if (visited.insert(child).second) {
                queue.push_back({std::move(child), entry.depth + 1});
            }
        }
    }

    // The elements of an ended process are gone, not silent.
    diagnostics.unanswered = diagnostics.unanswered && Platform::processMayRun(services_, pid);
    // Example: 10 queued and 4 scanned when the walk stops leave 6 unexplored.
    diagnostics.unexploredFrontier =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(queue.size()) - diagnostics.scanned);
    diagnostics.elapsedMs = static_cast<std::int64_t>(stopwatch.elapsedSeconds() * 1000.0);
    return result;
}

// --- Focus and hit-testing -------------------------------------------------------------------------

std::optional<ElementRegistry::Match> ElementRegistry::focused() {
    // Both focus and hit-testing go through askSystemWide with the process-wide lock, so only one
    // connection at a time changes the system-wide element's timeout.
    return askSystemWide(*this, systemWideTimeoutLock(),
                         [](const AXElement& systemWide) { return systemWide.focusedElement(); });
}

std::optional<ElementRegistry::Match> ElementRegistry::elementAt(float x, float y) {
    return askSystemWide(*this, systemWideTimeoutLock(),
                         [x, y](const AXElement& systemWide) { return systemWide.elementAtPosition(x, y); });
}

// --- Menus -----------------------------------------------------------------------------------------

ElementRegistry::MenuLookup ElementRegistry::findMenuChild(const AXElement& in, const std::string& title) {
    MenuLookup lookup;
    // Any reply that went unanswered sets `unanswered`, even if later reads answer.
    const auto noteAnswer = [&lookup](const auto& reply) {
        lookup.unanswered = lookup.unanswered || reply.unanswered;
        return reply.value;
    };
    // Children that did not answer are treated as none; the miss is recorded through noteAnswer.
    const auto childrenOf = [&](const AXElement& element) {
        return noteAnswer(element.elementArrayReply(AXAttribute::children))
            .value_or(std::vector<AXElement>{});
    };
    // An untitled item, or one whose title did not answer, never equals `title`, which is compared
    // case included.
    const auto titled = [&](const AXElement& element) {
        return noteAnswer(element.stringReply(AXAttribute::title)) == title;
    };
    // Menu-bar items and menu items are tested directly, and the items of a child menu one level
    // further down. The first match in child order wins.
    for (const AXElement& child : childrenOf(in)) {
        // Each child's reads use a timeout held for that child's iteration, and each of a child
        // menu's items gets its own.
        const ElementTimeout timeout(child);
        const std::optional<std::string> role = noteAnswer(child.stringReply(AXAttribute::role));
        if (role == AXRole::menuBarItem || role == AXRole::menuItem) {
            if (titled(child)) {
                lookup.item = child;
                return lookup;
            }
        } else if (role == AXRole::menu) {
            for (const AXElement& item : childrenOf(child)) {
                const ElementTimeout itemTimeout(item);
                if (titled(item)) {
                    lookup.item = item;
                    return lookup;
                }
            }
        }
    }
    return lookup;
}

// Closing tries cancel on the first child menu, then cancel on the item itself, then a second
// press if the item still reports selected. Each step runs only if the one before did not succeed.
void ElementRegistry::closeDanglingMenu(const std::optional<AXElement>& from) {
    if (!from) {
        return;
    }
    for (const AXElement& child : from->children()) {
        if (child.stringAttribute(AXAttribute::role) == AXRole::menu) {
            if (child.perform(AXAction::cancel)) {
                return;
            }
            // Only the first child menu is tried; if its cancel fails, closing falls through to
            // the item.
            break;
        }
    }
    if (from->perform(AXAction::cancel)) {
        return;
    }
    const std::optional<Platform::AXValue> selected = from->copyAttribute(AXAttribute::selected);
    // A selected attribute that is absent or not numeric counts as not selected, and the item is
    // not pressed.
    const std::optional<double> flag = selected ? selected->asDouble() : std::nullopt;
    if (flag && *flag != 0.0) {
        from->perform(AXAction::press);
    }
}

ElementRegistry::MenuResult ElementRegistry::openMenu(std::int32_t pid,
                                                      const std::vector<std::string>& path) {
    // Without accessibility, the answer reads as if there were no menu bar.
    if (!services_.accessibility) {
        return MenuFailure{std::string(noMenuBarMessage)};
    }
    const AXElement app = AXElement::application(*services_.accessibility, pid);
    app.setMessagingTimeout(applicationTimeoutSeconds);
    // An app that has quit answers as a silent one does, yet it has no menu bar or item left to read.
    const auto silent = [this, pid](bool unanswered) {
        return unanswered && Platform::processMayRun(services_, pid);
    };
    const AXElement::Reply<AXElement> menuBar = app.elementReply(AXAttribute::menuBar);
    if (!menuBar.value) {
        return MenuFailure{
            std::string(silent(menuBar.unanswered) ? menuBarUnansweredMessage : noMenuBarMessage)};
    }
    menuBar.value->setMessagingTimeout(applicationTimeoutSeconds);

    AXElement current = *menuBar.value;
    std::optional<AXElement> firstOpened;
    for (const std::string& title : path) {
        // Each title gets its own one-second retry window, starting at its first lookup.
        const Platform::Deadline deadline(clock(), menuLookupSeconds);
        MenuLookup lookup = findMenuChild(current, title);
        // An item found on the first try skips sleeping. Later tries replace the lookup, so the
        // last try's unanswered flag decides the message.
        while (!lookup.item && !deadline.expired()) {
            services_.clock->sleepFor(menuRetrySeconds);
            lookup = findMenuChild(current, title);
        }
        if (!lookup.item) {
            // Closing starts from the first item pressed; before any press, firstOpened is empty
            // and nothing is closed.
            closeDanglingMenu(firstOpened);
            return MenuFailure{silent(lookup.unanswered)
                                   ? std::string(itemUnansweredStart) + title + std::string(itemUnansweredEnd)
                                   : std::string(itemNotFoundMessage) + title};
        }
        const AXElement& item = *lookup.item;
        // A failed press also closes what earlier steps opened, and the message names only the
        // title that failed.
        if (!item.perform(AXAction::press)) {
            closeDanglingMenu(firstOpened);
            return MenuFailure{std::string(pressFailedMessage) + title};
        }
        // The pressed item becomes where the next title is looked for: findMenuChild searches its
        // children and any menu it opened.
        item.setMessagingTimeout(applicationTimeoutSeconds);
        if (!firstOpened) {
            firstOpened = item;
        }
        current = item;
    }

    // Example: the path {"File", "Save"} gives "opened: File > Save", while an empty path presses
    // nothing and answers "opened: ".
    std::string message(openedMessage);
    for (std::size_t index = 0; index < path.size(); ++index) {
        if (index > 0) {
            message += pathSeparator;
        }
        message += path[index];
    }
    return message;
}

} // namespace kestrio
