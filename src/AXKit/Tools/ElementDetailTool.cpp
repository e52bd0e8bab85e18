#include "AXKit/Tools/ElementDetailTool.h"

#include "AXKit/ElementTimeout.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/Control/ActionVocab.h"
#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Platform/AXNames.h"
#include "Platform/Deadline.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio {

namespace {

namespace AXAttribute = Platform::AXAttribute;

constexpr const char* elementDetailDescription =
    "Full attributes/actions/parameterized-attributes for a ref from a prior snapshot or find. "
    "Requires Accessibility.";
constexpr const char* maxValueLengthDescription =
    "Cap on the returned `value` in characters (default 5000, max 100000). "
    "When the value is truncated the response carries valueTruncated/valueLength — "
    "re-call with a larger cap to read more.";
constexpr std::string_view howToReadMore =
    "Re-call element_detail with a larger maxValueLength (up to 100000).";

} // namespace

Json::Value ElementDetailTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, elementDetailDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("maxValueLength", Parameter::integer(maxValueLengthDescription)));
    return descriptor;
}

std::string ElementDetailTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ToolError(ElementArguments::missingRef, ToolError::Flag::none).compactText();
    }
    const std::int64_t maxLength =
        std::clamp(ElementArguments::integer(arguments, "maxValueLength").value_or(defaultMaxValueLength),
                   std::int64_t{1}, largestMaxValueLength);
    return ElementResults::withResolvedElement(registry(), *ref, [&](const AXElement& element) {
        return detail(*ref, element, maxLength, *registry().services().clock);
    });
}

std::string ElementDetailTool::detail(const std::string& ref, const AXElement& element,
                                      std::int64_t maxLength, Platform::Clock& clock) {
    // Each read waits at most readSeconds; once one has gone unanswered, none more is made.
    bool unanswered = false;
    const auto read = [&](const auto& get) -> decltype(get()) {
        if (unanswered) {
            return {};
        }
        const ElementTimeout timeout(element, readSeconds);
        return get();
    };
    // An element that leaves its role unanswered does not answer. Another text it may refuse at once,
    // which leaves that text empty; left unanswered for the whole wait, it does not answer either.
    const auto textOf = [&](std::string_view attribute) {
        const Platform::Stopwatch waited(clock);
        const AXElement::Reply<std::string> reply = read([&] { return element.stringReply(attribute); });
        const bool waitedOut = waited.elapsedMs() >= static_cast<std::int64_t>(readSeconds * 1000);
        unanswered = unanswered || (reply.unanswered && (attribute == AXAttribute::role || waitedOut));
        return reply.value.value_or(std::string());
    };
    // The texts first, the role leading: they tell an element that does not answer.
    Json::Value result = {
        {"ref", ref},
        {"role", textOf(AXAttribute::role)},
        {"subrole", textOf(AXAttribute::subrole)},
        {"identifier", textOf(AXAttribute::identifier)},
        {"title", textOf(AXAttribute::title)},
        {"description", textOf(AXAttribute::description)},
        {"help", textOf(AXAttribute::help)},
    };
    const std::string value = read([&] { return element.value(); }).value_or(std::string());
    const TextDisplay::Truncation shown = TextDisplay::truncated(value, static_cast<std::size_t>(maxLength));
    const bool settable = read([&] { return element.isValueSettable(); });
    const std::vector<std::string> actions = read([&] { return element.actions(); });
    result["value"] = shown.text;
    result["settable"] = settable;
    result["actions"] = ElementResults::textArray(actions);
    result["frame"] = ElementResults::frameValue(read([&] { return element.frame(); }));
    result["activationPoint"] = ElementResults::pointValue(read([&] { return element.activationPoint(); }));
    result["attributeNames"] = ElementResults::textArray(read([&] { return element.attributeNames(); }));
    result["parameterizedAttributes"] =
        ElementResults::textArray(read([&] { return element.parameterizedAttributeNames(); }));
    // Its fields would be unknown, not empty.
    if (unanswered) {
        return ToolError(ElementResults::elementNotReady, ToolError::Flag::none)
            .with("ref", ref)
            .howToFix(ElementResults::unansweredHowToFix)
            .text();
    }
    if (shown.wasTruncated) {
        result["valueTruncated"] = true;
        result["valueLength"] = Text::graphemeCount(value);
        result["howToReadMore"] = howToReadMore;
    }
    std::vector<std::string> labels;
    labels.reserve(actions.size());
    std::transform(actions.begin(), actions.end(), std::back_inserter(labels),
                   [](const std::string& action) { return ActionVocab::displayLabel(action); });
    result["guidance"] = ElementResults::textArray(Guidance::forElement(ref, labels, settable));
    return JSONText::from(result);
}

} // namespace kestrio
