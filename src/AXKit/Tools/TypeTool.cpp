#include "AXKit/Tools/TypeTool.h"

#include "AXKit/AppForeground.h"
#include "AXKit/TextInsertion.h"
#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/PostEventGate.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"
#include "Platform/AXNames.h"
#include "Platform/Deadline.h"
#include "Text/Text.h"

namespace kestrio {

namespace {

constexpr const char* typeDescription =
    "Enter text into a field. "
    "With `ref` it first tries a direct Accessibility insert "
    "(replaces the selection / inserts at the caret — no click, no clipboard); "
    "if the element does not support that, it clicks the field to focus it "
    "(so don't point it at buttons — a click would press them) and types keystrokes, "
    "falling back to clipboard paste if the keystrokes don't register (AppKit text views). "
    "The response's `via` says which path ran: \"ax\" (Accessibility insert), \"keys\" "
    "(synthetic keystrokes), \"paste\" (clipboard ⌘V), or \"paste_retry\" "
    "(the keystrokes read as a no-op, so the clipboard ⌘V fallback fired); "
    "`focused` reports whether the element held focus on the keystroke path. "
    "Without `ref`: types into whatever is currently focused. "
    "via=paste forces the clipboard path. "
    "Requires Accessibility.";
constexpr const char* refDescription = "Optional: the field to focus first (recommended).";

constexpr double overallDefaultSeconds = 30;
constexpr double typeBringForwardPause = 0.15;
constexpr double axFocusPause = 0.1;
constexpr double focusClickPause = 0.25;
constexpr double keystrokeCheckSeconds = 0.8;
// The paste retry runs only with more than this left of the call's budget.
constexpr double retryNeedsSeconds = 20;

constexpr const char* invalidRefTypeAdvice =
    "`ref` must be a string from a prior snapshot/find; omit it entirely to type into the current focus.";
constexpr const char* focusClickAdvice =
    "The focus click could not be posted, so nothing was typed. Check that the host still holds "
    "Accessibility.";
constexpr const char* notFocusedNote =
    "Typed after bringing the app forward, but this element isn't a focusable text field, so input went to "
    "the app's current key field (not necessarily this element). Verify via the hierarchy; target an "
    "{editable} ref for precise entry.";
constexpr const char* pasteUnchangedNote =
    "The field's value did not change after the clipboard paste; the ⌘V may not have reached this element. "
    "Verify via the hierarchy.";
constexpr const char* typedTwiceNote =
    "The keystrokes appear to have landed late and the paste retry landed too — the text appears twice. Use "
    "change_text to repair.";
constexpr const char* promisesLostWarning =
    "The clipboard was restored, but provider-backed content (e.g. file promises) could not be preserved and "
    "was lost.";
constexpr const char* restoreFailedWarning =
    "The user's previous clipboard contents could not be restored and were lost.";

// "clipboardRestore", "clipboardHeldMs" and, when something was lost, "clipboardWarning".
void addClipboardKeys(Json::Value& result, const std::optional<PasteOutcome>& paste) {
    if (!paste) {
        return;
    }
    result["clipboardRestore"] = PasteOutcome::rawValue(paste->clipboardRestore);
    result["clipboardHeldMs"] = paste->heldMs;
    if (paste->clipboardRestore == PasteOutcome::ClipboardRestore::restoredWithoutPromises) {
        result["clipboardWarning"] = promisesLostWarning;
    } else if (paste->clipboardRestore == PasteOutcome::ClipboardRestore::failed) {
        result["clipboardWarning"] = restoreFailedWarning;
    }
}

// The outcome's typed count, or the text's characters when it has none (a paste).
std::int64_t characters(const TypeOutcome& outcome, const std::string& text) {
    return outcome.typedCharacters.value_or(static_cast<std::int64_t>(Text::graphemeCount(text)));
}

} // namespace

TypeTool::TypeTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform), type_(context.type), click_(context.click) {}

Json::Value TypeTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, typeDescription,
                           ToolSchema()
                               .required("text", Parameter::string())
                               .optional("ref", Parameter::string(refDescription))
                               .optional("via", Parameter::string().oneOf({"keys", "paste"}))
                               .optional("refresh", ActedResponse::refreshScopeParameter()));
    return descriptor;
}

std::string TypeTool::callGranted(const Json::Value& arguments) const {
    const Platform::Deadline overall(*platform_.clock,
                                     ToolTimeout::seconds(std::nullopt, overallDefaultSeconds));
    if (!PostEventGate::granted(platform_)) {
        return PostEventGate::deniedText();
    }
    const std::optional<std::string> text = ToolArguments::string(arguments, "text");
    if (!text) {
        return ToolError("missing_text", ToolError::Flag::success).text();
    }
    std::variant<ActedResponse::RefreshScope, std::string> scope = ActedResponse::refreshScope(arguments);
    if (auto* error = std::get_if<std::string>(&scope)) {
        return std::move(*error);
    }
    const bool paste = ToolArguments::string(arguments, "via") == "paste";
    const Json::Value* ref = ToolArguments::member(arguments, "ref");
    if (!ref) {
        return typeIntoFocus(*text, paste);
    }
    if (!ref->is_string()) {
        return ToolError("invalid_ref_type", ToolError::Flag::success).howToFix(invalidRefTypeAdvice).text();
    }
    ActedResponse::ResolvedRef resolved = ActedResponse::resolveRef(registry(), ref->get<std::string>());
    if (auto* error = std::get_if<std::string>(&resolved)) {
        return std::move(*error);
    }
    return typeIntoTarget({ref->get<std::string>(), std::get<AXElement>(std::move(resolved)),
                           std::get<ActedResponse::RefreshScope>(scope)},
                          *text, paste, overall);
}

TypeOutcome TypeTool::typed(const std::string& text, bool paste,
                            const std::function<bool()>& consumed) const {
    return type_ ? type_(text, paste, consumed) : TypeOutcome{};
}

std::string TypeTool::typeIntoFocus(const std::string& text, bool paste) const {
    const TypeOutcome outcome = typed(text, paste, {});
    Json::Value result = {{"success", outcome.posted}, {"chars", characters(outcome, text)}};
    if (!outcome.posted) {
        result["error"] = "event_creation_failed";
    }
    addClipboardKeys(result, outcome.paste);
    return JSONText::from(result);
}

std::string TypeTool::typeIntoTarget(const ActedResponse::Target& target, const std::string& text, bool paste,
                                     const Platform::Deadline& overall) const {
    const std::string& ref = target.ref;
    const AXElement& element = target.element;
    const auto settled = [&](const std::function<bool()>& action) {
        return ActedResponse::performSettled(registry(), element, action);
    };
    const auto answer = [&](Json::Value base) {
        const Platform::Deadline deadline(*platform_.clock, ActedResponse::rewalkSeconds);
        return ActedResponse::actedResponse(registry(), ref, deadline, std::move(base), target.scope);
    };

    if (!paste && settled([&] { return TextInsertion::axInsertText(element, text); })) {
        return answer({{"success", true},
                       {"ref", ref},
                       {"chars", static_cast<std::int64_t>(Text::graphemeCount(text))},
                       {"via", "ax"}});
    }

    AppForeground::bringForward(platform_, element.pid(), typeBringForwardPause);
    const std::optional<Platform::Point> point = element.activationPoint();
    const bool pointUsable = point && UntrustedNumeric::toInt(point->x) && UntrustedNumeric::toInt(point->y);
    const bool buttonLike = !TextInsertion::hasTextInputRole(element) && !element.rawActionNames().empty();
    if (!pointUsable || buttonLike) {
        if (const std::optional<AXElement> window = element.window()) {
            window->raise();
        }
        platform_.clock->sleepFor(axFocusPause);
        element.setFocused();
        platform_.clock->sleepFor(axFocusPause);
    } else {
        if (!click_ || !click_(point->x, point->y, 1)) {
            return ToolError("event_creation_failed", ToolError::Flag::success)
                .with("ref", ref)
                .howToFix(focusClickAdvice)
                .text();
        }
        platform_.clock->sleepFor(focusClickPause);
    }
    const bool focused = element.isFocused();

    const bool canVerify = TextInsertion::isTextInput(element);
    const std::optional<std::string> baseline = canVerify ? element.value() : std::nullopt;
    const std::function<bool()> probe = TextInsertion::makeConsumedProbe(element, canVerify, baseline);
    TypeOutcome outcome;
    settled([&] {
        outcome = typed(text, paste, probe);
        return outcome.posted;
    });

    std::string via = "keys";
    bool retrySkipped = false;
    if (paste) {
        via = "paste";
    } else if (canVerify && element.subrole() != Platform::AXSubrole::secureTextField && baseline &&
               !TextInsertion::valueMoved(element, *baseline, keystrokeCheckSeconds, *platform_.clock)) {
        if (overall.remaining() > retryNeedsSeconds) {
            settled([&] {
                outcome = typed(text, true, {});
                return outcome.posted;
            });
            via = "paste_retry";
        } else {
            retrySkipped = true;
        }
    }

    Json::Value result = {{"success", outcome.posted},
                          {"ref", ref},
                          {"chars", characters(outcome, text)},
                          {"focused", focused},
                          {"via", via}};
    if (retrySkipped) {
        result["retrySkipped"] = true;
    }
    if (!focused) {
        result["note"] = notFocusedNote;
    }
    const bool pasted = via == "paste" || via == "paste_retry";
    if (canVerify && baseline && pasted && !result.contains("note")) {
        if (const std::optional<std::string> now = element.value(); now == baseline) {
            result["note"] = pasteUnchangedNote;
        }
    }
    if (via == "paste_retry" && !result.contains("note") && baseline &&
        element.value() == *baseline + text + text) {
        result["note"] = typedTwiceNote;
    }
    addClipboardKeys(result, outcome.paste);
    return answer(std::move(result));
}

} // namespace kestrio
