#include "AXKit/ToolKit/ElementResults.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/Acting/QuiescenceConfig.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/Snapshot/ElementDiffJSON.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <cmath>

namespace kestrio::ElementResults {

namespace {

constexpr std::string_view rebuiltHowToFix =
    "The element was rebuilt; disambiguate among the candidate refs.";
constexpr std::string_view resultStaleHowToFix = "Re-run app/control_app or find_elements to refresh refs.";

constexpr std::int64_t settleDepth = 4;
constexpr QuiescenceConfig settleConfig{.idleMs = 400, .capMs = 3000, .firstChangeMs = 3000};
constexpr std::int64_t settlePollMs = 100;

} // namespace

ElementResolution resolvedElement(ElementRegistry& registry, const std::string& ref) {
    RefResolution resolution = registry.resolve(ref);
    if (const AXElement* element = resolution.element()) {
        return *element;
    }
    ToolError error(staleRef, ToolError::Flag::none);
    error.with("ref", ref);
    if (resolution.isAmbiguous()) {
        error.with("candidates", textArray(resolution.candidates())).howToFix(rebuiltHowToFix);
    } else {
        error.howToFix(resultStaleHowToFix);
    }
    return error.text();
}

std::string withResolvedElement(ElementRegistry& registry, const std::string& ref,
                                const std::function<std::string(const AXElement&)>& body) {
    ElementResolution resolution = resolvedElement(registry, ref);
    if (auto* error = std::get_if<std::string>(&resolution)) {
        return std::move(*error);
    }
    return body(std::get<AXElement>(resolution));
}

std::string actResult(ElementRegistry& registry, const AXElement& element, bool settle, Json::Value base,
                      const std::function<bool()>& perform) {
    const std::optional<std::int32_t> pid = settle ? element.pid() : std::nullopt;
    if (!pid) {
        base["ok"] = perform();
        return JSONText::from(base);
    }
    bool ok = false;
    const SettleEngine::SettleOutcome outcome =
        ElementResults::settle(registry, *pid, [&] { ok = perform(); });
    base["ok"] = ok;
    addSettleReport(base, outcome);
    return JSONText::from(base);
}

std::string actOnReference(ElementRegistry& registry, const std::string& ref, const Json::Value& arguments,
                           const std::function<bool(const AXElement&)>& perform) {
    return withResolvedElement(registry, ref, [&](const AXElement& element) {
        return actResult(registry, element, ElementArguments::observesSettle(arguments), {{"ref", ref}},
                         [&] { return perform(element); });
    });
}

std::string actOnReferenceArgument(ElementRegistry& registry, const Json::Value& arguments,
                                   const std::function<bool(const AXElement&)>& perform) {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ToolError(ElementArguments::missingRef, ToolError::Flag::none).compactText();
    }
    return actOnReference(registry, *ref, arguments, perform);
}

ToolSchema referenceActionSchema() {
    return ToolSchema()
        .required("ref", ToolSchema::Parameter::string())
        .optional("observe", ElementArguments::observeParameter());
}

SettleEngine::SettleOutcome settle(ElementRegistry& registry, std::int32_t pid,
                                   const std::function<void()>& action) {
    return SettleEngine(registry).actAndSettle(pid, settleDepth, settleConfig, settlePollMs, action);
}

void addSettleReport(Json::Value& result, const SettleEngine::SettleOutcome& outcome) {
    result["quiesced"] = outcome.quiesced;
    result["settledAfterMs"] = outcome.settledAfterMs;
    result["diffPartial"] = outcome.diffPartial;
    result["diff"] = ElementDiffJSON::from(outcome.diff);
}

std::string matchJSON(const ElementRegistry::Match& match) {
    const Json::Value summary = {
        {"ref", match.ref},
        {"role", match.role},
        {"title", match.title.value_or(std::string())},
        {"identifier", match.identifier.value_or(std::string())},
        {"actions", textArray(match.actions)},
        {"frame", frameValue(match.frame)},
        {"guidance", textArray(Guidance::forElement(match.ref, match.actions, false))},
    };
    return JSONText::from(summary);
}

Json::Value textArray(const std::vector<std::string>& texts) {
    Json::Value array = Json::Value::array();
    for (const std::string& text : texts) {
        array.push_back(text);
    }
    return array;
}

Json::Value frameValue(const std::optional<Platform::Rect>& frame) {
    if (!frame) {
        return nullptr;
    }
    const auto x = UntrustedNumeric::toInt(frame->origin.x);
    const auto y = UntrustedNumeric::toInt(frame->origin.y);
    const auto w = UntrustedNumeric::toInt(std::fabs(frame->size.width));
    const auto h = UntrustedNumeric::toInt(std::fabs(frame->size.height));
    if (!x || !y || !w || !h) {
        return nullptr;
    }
    return {{"x", *x}, {"y", *y}, {"w", *w}, {"h", *h}};
}

Json::Value pointValue(const std::optional<Platform::Point>& point) {
    if (!point) {
        return nullptr;
    }
    const auto x = UntrustedNumeric::toInt(point->x);
    const auto y = UntrustedNumeric::toInt(point->y);
    if (!x || !y) {
        return nullptr;
    }
    return {{"x", *x}, {"y", *y}};
}

} // namespace kestrio::ElementResults
