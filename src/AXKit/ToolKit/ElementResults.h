#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/ElementRegistry.h"
#include "AXKit/SettleEngine.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Platform/Geometry.h"
#include "Json/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The result conventions the element tools share: the stale-reference errors, the words for an element
// that did not answer, an action's "ok" with the settle report, the element summary, and frames and
// points. Every text is written by JSONText::from. All of it runs on the connection's request queue,
// like the registry.
namespace kestrio::ElementResults {

inline constexpr std::string_view staleRef = "stale_ref";
// A live element that cannot be worked on yet; worth a retry in a moment.
inline constexpr std::string_view elementNotReady = "element_not_ready";
// The "howToFix" of "element_not_ready" when the element did not answer.
inline constexpr std::string_view unansweredHowToFix =
    "The element did not answer (its app may be busy). Retry in a moment.";

// The live element of a reference, or the finished error text that ends the call.
using ElementResolution = std::variant<AXElement, std::string>;

// The element behind the reference; a rebuilt element that several new ones match gives "stale_ref"
// with their "candidates", a reference gone for good or never issued gives it without.
ElementResolution resolvedElement(ElementRegistry& registry, const std::string& ref);
// The body's answer for the reference's live element, or the stale-reference error text.
std::string withResolvedElement(ElementRegistry& registry, const std::string& ref,
                                const std::function<std::string(const AXElement&)>& body);

// Runs `perform` (an accessibility write or action, answering whether it took) once and answers
// `base` with "ok". With `settle` and a readable process id it runs inside the settle engine (the
// settle parameters of every acting tool) and the settle report joins "ok".
std::string actResult(ElementRegistry& registry, const AXElement& element, bool settle, Json::Value base,
                      const std::function<bool()>& perform);

// What a tool that acts on one reference answers once its arguments are read: the stale-reference
// error, or actResult of `perform` on the live element with the base {"ref": ref}, settling when the
// arguments' "observe" asks for it.
std::string actOnReference(ElementRegistry& registry, const std::string& ref, const Json::Value& arguments,
                           const std::function<bool(const AXElement&)>& perform);
// actOnReference for a tool whose only argument besides "observe" is "ref": "missing_ref" without it.
std::string actOnReferenceArgument(ElementRegistry& registry, const Json::Value& arguments,
                                   const std::function<bool(const AXElement&)>& perform);
// The parameters of such a tool: "ref", required, and "observe".
ToolSchema referenceActionSchema();

// The settle engine with the parameters every acting tool uses: depth 4, quiet for 400 ms within 3 s,
// a first change within 3 s, polls every 100 ms.
SettleEngine::SettleOutcome settle(ElementRegistry& registry, std::int32_t pid,
                                   const std::function<void()>& action);
// Adds "quiesced", "settledAfterMs", "diffPartial" and "diff" to the result object.
void addSettleReport(Json::Value& result, const SettleEngine::SettleOutcome& outcome);

// The element summary: "ref", "role", "title", "identifier", "actions", "frame" and "guidance".
std::string matchJSON(const ElementRegistry::Match& match);

// The texts as a JSON array of strings, in order.
Json::Value textArray(const std::vector<std::string>& texts);

// {"x", "y", "w", "h"} as integers (width and height never negative); null when absent or not finite.
Json::Value frameValue(const std::optional<Platform::Rect>& frame);
// {"x", "y"} as integers; null when absent or not finite.
Json::Value pointValue(const std::optional<Platform::Point>& point);

} // namespace kestrio::ElementResults
