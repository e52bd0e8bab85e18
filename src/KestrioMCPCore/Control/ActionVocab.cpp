/*
 * Turns raw accessibility action names into the labels an agent sees, and tests an agent's name
 * against a raw one. `standard` maps the known names. `clean` reduces a multi-line custom action
 * to its `Name:` value. `displayLabel` falls back to the cleaned name. `matches` accepts any of
 * the three forms.
 */
#include "KestrioMCPCore/Control/ActionVocab.h"

#include "Text/Text.h"

#include <algorithm>
#include <vector>

namespace kestrio::ActionVocab {

namespace {

// The line that names a custom action, as the platform reports it.
constexpr std::string_view namePrefix = "Name:";
// The length passed to `Text::graphemePrefix` when cutting custom labels.
constexpr std::size_t customLabelLimit = 40;

} // namespace

const std::unordered_map<std::string, std::string>& standard() {
    // Built once, on the first call.
    static const std::unordered_map<std::string, std::string> table = {
        {"AXPress", "press"},   {"AXShowMenu", "menu"}, {"AXPick", "pick"},
        {"AXIncrement", "inc"}, {"AXDecrement", "dec"}, {"AXConfirm", "confirm"},
        {"AXCancel", "cancel"}, {"AXRaise", "raise"},   {"AXZoomWindow", "zoom"},
    };
    return table;
}

std::string clean(std::string_view raw) {
    std::vector<std::string_view> pieces;
    // Empty pieces are dropped before trimming, so a piece of only spaces survives as an empty
    // string.
    for (const std::string_view piece : Text::splitAtLineBreaks(raw)) {
        if (!piece.empty()) {
            pieces.push_back(Text::trimmedSpacesAndTabs(piece));
        }
    }
    if (pieces.empty()) {
        return {};
    }
    // A lone piece passes through trimmed: "  AXPress " becomes "AXPress".
    if (pieces.size() == 1) {
        return std::string(pieces.front());
    }
    for (const std::string_view piece : pieces) {
        // Example: "Name:Copy", a target line and a selector line give "Copy". A "Name:" line with
        // nothing after it is passed over.
        if (piece.starts_with(namePrefix)) {
            const std::string_view name = Text::trimmedSpacesAndTabs(piece.substr(namePrefix.size()));
            if (!name.empty()) {
                return std::string(name);
            }
        }
    }
    const auto firstFilled =
        std::find_if(pieces.begin(), pieces.end(), [](std::string_view p) { return !p.empty(); });
    if (firstFilled != pieces.end()) {
        return std::string(*firstFilled);
    }
    // Every piece is blank: what is left is the separators between them.
    return std::string(pieces.size() - 1, ' ');
}

std::string displayLabel(std::string_view raw) {
    const auto& table = standard();
    // The lookup uses the untrimmed raw name, so " AXPress" misses the table, is cleaned to
    // "AXPress" and stays unmapped.
    if (const auto label = table.find(std::string(raw)); label != table.end()) {
        return label->second;
    }
    std::string name = clean(raw);
    // The renderer joins action labels with commas, so a comma inside a label would split it in
    // two.
    std::replace(name.begin(), name.end(), ',', ' ');
    return std::string(Text::graphemePrefix(name, customLabelLimit));
}

bool matches(std::string_view input, std::string_view rawName) {
    // The label and the cleaned name are each computed afresh on every call.
    return input == rawName || input == displayLabel(rawName) || input == clean(rawName);
}

} // namespace kestrio::ActionVocab
