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
#include "Text/Text.h"

#include <algorithm>

namespace kestrio {

namespace {

namespace AXAttribute = Platform::AXAttribute;

constexpr const char* description =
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
        ToolDescriptor::of(toolName, description,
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
        return detail(*ref, element, maxLength,
                      Platform::Deadline(*registry().services().clock, readsSeconds));
    });
}

std::string ElementDetailTool::detail(const std::string& ref, const AXElement& element,
                                      std::int64_t maxLength, const Platform::Deadline& deadline) {
    // One read, waiting no longer than what is left before the deadline; none once it has passed.
    const auto bounded = [&](const auto& read) -> decltype(read()) {
        if (deadline.expired()) {
            return {};
        }
        const ElementTimeout timeout(element, deadline, readsSeconds);
        return read();
    };
    const auto notAnswered = [&] {
        return ToolError(ElementResults::elementNotReady, ToolError::Flag::none)
            .with("ref", ref)
            .howToFix(ElementResults::unansweredHowToFix)
            .text();
    };
    // The role first: an element that does not answer it is not read any further.
    const AXElement::Reply<std::string> role =
        bounded([&] { return element.stringReply(AXAttribute::role); });
    if (role.unanswered) {
        return notAnswered();
    }
    const std::string value = bounded([&] { return element.value(); }).value_or(std::string());
    const TextDisplay::Truncation shown = TextDisplay::truncated(value, static_cast<std::size_t>(maxLength));
    const bool settable = bounded([&] { return element.isValueSettable(); });
    const std::vector<std::string> actions = bounded([&] { return element.actions(); });
    const auto textOf = [&](std::string_view attribute) {
        return bounded([&] { return element.stringAttribute(attribute); }).value_or(std::string());
    };
    Json::Value result = {
        {"ref", ref},
        {"role", role.value.value_or(std::string())},
        {"subrole", textOf(AXAttribute::subrole)},
        {"identifier", textOf(AXAttribute::identifier)},
        {"title", textOf(AXAttribute::title)},
        {"description", textOf(AXAttribute::description)},
        {"help", textOf(AXAttribute::help)},
        {"value", shown.text},
        {"settable", settable},
        {"actions", ElementResults::textArray(actions)},
        {"frame", ElementResults::frameValue(bounded([&] { return element.frame(); }))},
        {"activationPoint", ElementResults::pointValue(bounded([&] { return element.activationPoint(); }))},
        {"attributeNames", ElementResults::textArray(bounded([&] { return element.attributeNames(); }))},
        {"parameterizedAttributes",
         ElementResults::textArray(bounded([&] { return element.parameterizedAttributeNames(); }))},
    };
    // Reads cut short by the deadline left their fields unknown, not empty.
    if (deadline.expired()) {
        return notAnswered();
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
