/*
 * Adapts the process's synthetic input and a connection's element registry into the plain
 * callbacks that the accessibility and input tools take. Each lambda captures its shared pointer,
 * so the input or registry lives as long as the callback does.
 */
#include "HostKit/InputCallbacks.h"

#include "AXKit/SettleEngine.h"
#include "Text/Text.h"

namespace kestrio::InputCallbacks {

namespace {

constexpr std::int64_t settleDepth = 4;
constexpr QuiescenceConfig settleWindows{.idleMs = 400, .capMs = 3000, .firstChangeMs = 3000};
constexpr std::int64_t settlePollMs = 100;

} // namespace

Click click(std::shared_ptr<SyntheticInput> input) {
    return [input = std::move(input)](double x, double y, std::int64_t clickCount) {
        return input && input->click(x, y, /*rightButton=*/false, clickCount);
    };
}

Type type(std::shared_ptr<SyntheticInput> input) {
    return [input = std::move(input)](std::string_view text, bool paste,
                                      const std::function<bool()>& consumed) -> TypeOutcome {
        // With no input, delivery is false: keystrokes report zero typed, and a paste reports
        // neither a count nor an outcome.
        if (!input) {
            return {false, paste ? std::nullopt : std::optional<std::int64_t>(0), std::nullopt};
        }
        if (paste) {
            const PasteOutcome outcome = input->paste(text, consumed);
            return {outcome.posted, std::nullopt, outcome};
        }
        const std::int64_t typed = input->typeUnicode(text);
        // Delivery holds only when the count typed equals the text's grapheme count, so a text
        // typed short reports false along with how many were typed.
        return {typed == static_cast<std::int64_t>(Text::graphemeCount(text)), typed, std::nullopt};
    };
}

InputTool::SettleHook settle(std::shared_ptr<ElementRegistry> registry) {
    return [registry = std::move(registry)](std::int32_t pid, const std::function<void()>& action) {
        // Each call builds a fresh SettleEngine over the shared registry. The registry is
        // dereferenced here, so it must not be null.
        const SettleEngine::SettleOutcome outcome =
            SettleEngine(*registry).actAndSettle(pid, settleDepth, settleWindows, settlePollMs, action);
        return InputTool::SettleReport{outcome.quiesced, outcome.settledAfterMs, outcome.diff,
                                       outcome.diffPartial};
    };
}

} // namespace kestrio::InputCallbacks
