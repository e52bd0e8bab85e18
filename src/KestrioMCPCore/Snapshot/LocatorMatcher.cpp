/*
 * Finds a remembered element again in a fresh snapshot: every locator of the new tree is captured,
 * narrowed to those with the same raw role, and then tried against successively looser tests
 * through decide, each of which yields resolved, ambiguous, or nothing so the search falls
 * through.
 */
#include "KestrioMCPCore/Snapshot/LocatorMatcher.h"

#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::LocatorMatcher {

namespace {

using Candidates = std::vector<std::pair<const std::string*, const Locator*>>;

// The answer of a stage: nothing when no candidate fits, so the next stage runs.
std::optional<LocatorMatch> decide(const Candidates& candidates,
                                   const std::function<bool(const Locator&)>& fits) {
    std::vector<std::string> refs;
    for (const auto& [ref, locator] : candidates) {
        if (fits(*locator)) {
            refs.push_back(*ref);
        }
    }
    if (refs.empty()) {
        return std::nullopt;
    }
    if (refs.size() == 1) {
        return LocatorMatch::resolved(std::move(refs.front()));
    }
    // Sorting makes the candidate list independent of the hash map's iteration order, so the same
    // snapshot gives the same ambiguous answer.
    std::sort(refs.begin(), refs.end());
    return LocatorMatch::ambiguous(std::move(refs));
}

} // namespace

LocatorMatch resolve(const Locator& locator, const ElementNode& root) {
    const auto all = LocatorCapture::all(root);

    Candidates sameRole;
    for (const auto& [ref, candidate] : all) {
        if (candidate.role == locator.role) {
            sameRole.emplace_back(&ref, &candidate);
        }
    }

    // An absent or empty identifier skips this stage, so blank identifiers never match each other.
    if (locator.identifier && !locator.identifier->empty()) {
        const auto byIdentifier = decide(
            sameRole, [&](const Locator& candidate) { return candidate.identifier == locator.identifier; });
        if (byIdentifier) {
            return *byIdentifier;
        }
    }
    // With no element of the role, the later stages could only find nothing.
    if (sameRole.empty()) {
        return LocatorMatch::gone();
    }
    const auto strict = decide(sameRole, [&](const Locator& candidate) {
        return candidate.title == locator.title && candidate.siblingIndex == locator.siblingIndex &&
               candidate.parentRoles == locator.parentRoles;
    });
    if (strict) {
        return *strict;
    }
    // Without a title, the title-only stage would match every same-role element that also lacks a
    // title, so the search stops here.
    if (!locator.title) {
        return LocatorMatch::gone();
    }
    const auto byTitle =
        decide(sameRole, [&](const Locator& candidate) { return candidate.title == locator.title; });
    return byTitle ? *byTitle : LocatorMatch::gone();
}

} // namespace kestrio::LocatorMatcher
