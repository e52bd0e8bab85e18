#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"
#include "KestrioMCPCore/Control/GuidanceVerb.h"
#include "KestrioMCPCore/Guidance/AppSummary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Guidance blocks: lines that tools add to their results so the agent knows what it can do next. The
// reference verbs and the aligned verb layout are in GuidanceVerb.h.
namespace kestrio::Guidance {

// The type word of a node that stands for a device or simulator screen, whose content loads on demand.
inline constexpr std::string_view deviceScreenType = "iOSContentGroup";

// One container of an app whose children are not loaded yet.
struct PendingContent {
    std::string ref;
    std::string windowRef;
    // The window's label in one-line form, or "(untitled)".
    std::string windowTitle;
    std::string describedAs;
    bool isDeviceScreen = false;

    friend bool operator==(const PendingContent&, const PendingContent&) = default;
};

// The five suggestions that take the app's pid.
std::vector<GuidanceVerb> pidVerbs(std::int64_t pid);

// The containers of the app's windows whose content is not loaded: device screens first, then the rest,
// at most 3 per window and 8 in all.
std::vector<PendingContent> pendingContent(const ControlNode& tree);

// The "NOT LOADED YET" block naming each container with the expand call that loads it; no lines for an
// empty list.
std::vector<std::string> pendingContentLines(const std::vector<PendingContent>& items);

// The guidance of the app summary: the reference verbs, the pid verbs, the pending containers and next
// steps written against the summary's own references.
std::vector<std::string> forAppSummary(const AppSummary& summary, const std::vector<PendingContent>& pending);

// "NEXT STEPS FOR THIS APP:" and the verbs fitted to the summary.
std::vector<std::string> nextSteps(const AppSummary& summary);

// "WHAT YOU CAN DO WITH" one element, from its action labels and whether its value can be written.
std::vector<std::string> forElement(std::string_view ref, const std::vector<std::string>& actions,
                                    bool isSettable);

// "NEXT STEPS:" and the verbs; no lines at all without verbs.
std::vector<std::string> forListing(const std::vector<GuidanceVerb>& verbs);

} // namespace kestrio::Guidance
