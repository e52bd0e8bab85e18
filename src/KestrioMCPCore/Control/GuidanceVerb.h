#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

// One suggested call: the call as the agent would write it, and what it is for.
struct GuidanceVerb {
    std::string call;
    std::string purpose;
    friend bool operator==(const GuidanceVerb&, const GuidanceVerb&) = default;
};

// The control tree's legend lists these verbs as the guidance does, so they live below both.
namespace Guidance {

// The twelve suggestions that take an element reference ("<ref>" stands for it).
const std::vector<GuidanceVerb>& refVerbs();

// One line per verb: indent, call padded to the widest call (in characters), three spaces, purpose.
std::vector<std::string> verbLines(const std::vector<GuidanceVerb>& verbs, std::string_view indent);

} // namespace Guidance

} // namespace kestrio
