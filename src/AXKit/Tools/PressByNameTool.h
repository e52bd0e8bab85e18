#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

#include <string>
#include <vector>

namespace kestrio {

// press: a search for the enabled, pressable elements of an app whose label holds a name, then a press
// of the best label match inside the settle engine, answered with the pressed element's window walked
// again. Several matches of the same rank are answered as candidates instead of guessing; a search
// that met an element that did not answer says so rather than that nothing matched.
class PressByNameTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "press";

    // A search match that may be pressed.
    struct Candidate {
        std::string ref;
        std::string label;
        std::string role;
        bool operator==(const Candidate&) const = default;
    };

    // What select decided: press the one candidate, ask among several of the same rank, or nothing.
    struct Selection {
        enum class Kind { press, ambiguous, noMatch };
        Kind kind = Kind::noMatch;
        // One for press, two or more for ambiguous, none for noMatch.
        std::vector<Candidate> candidates;

        static Selection press(Candidate candidate) { return {Kind::press, {std::move(candidate)}}; }
        static Selection ambiguous(std::vector<Candidate> several) {
            return {Kind::ambiguous, std::move(several)};
        }
        static Selection noMatch() { return {}; }
        bool operator==(const Selection&) const = default;
    };

    explicit PressByNameTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

    // Ranks each label against the name (0 equal, 1 equal ignoring case, 2 containing it ignoring case;
    // anything else is dropped) and keeps the best rank, in the candidates' order.
    static Selection select(const std::vector<Candidate>& candidates, const std::string& name);

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
