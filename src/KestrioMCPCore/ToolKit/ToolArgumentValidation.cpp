/*
 * Checks a tool call's argument names against the names its input schema declares and builds a
 * structured refusal for the unknown ones. rejection drives the flow: unknownParameterNames
 * collects undeclared keys, closestName picks a suggestion for each, and howToFix turns the result
 * into a sentence that the ToolError object carries alongside the lists. Suggestions compare names
 * case-insensitively and by grapheme after NFC normalization, using a two-row Levenshtein table in
 * distance.
 */
#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"

#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Text/Text.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace kestrio::ToolArgumentValidation {

namespace {

constexpr std::string_view unknownParameterCode = "unknown_parameter";

// A text cut into its characters, each in NFC, so equal strings mean canonically equivalent characters.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string_view grapheme : Text::graphemes(text)) {
        out.push_back(Text::nfc(grapheme));
    }
    return out;
}

std::size_t distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // An empty side means every character of the other must be inserted, so the other's length is
    // the distance.
    if (a.empty()) {
        return b.size();
    }
    if (b.empty()) {
        return a.size();
    }
    // Only two rows of the table are kept; previous starts as 0..n, the cost of building each
    // prefix of b from nothing.
    std::vector<std::size_t> previous(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Substitution, insertion and deletion each cost one, and a matching character costs
            // nothing; for example cat to cart is 1, one insertion.
            current[j] = std::min({substitution, current[j - 1] + 1, previous[j] + 1});
        }
        // After the swap previous holds the row just finished, so after the last row
        // previous.back() is the full distance.
        std::swap(previous, current);
    }
    return previous.back();
}

// Short names tolerate one edit, longer ones a third of their length, never more than three.
std::size_t suggestionLimit(std::size_t characterCount) {
    // Examples: two characters allow 1, three to five allow 1, six to eight allow 2, nine or more
    // allow 3.
    if (characterCount < 3) {
        return 1;
    }
    if (characterCount <= 8) {
        return characterCount / 3;
    }
    return 3;
}

std::string backticked(std::string_view name) {
    std::string out = "`";
    out.append(name);
    out.push_back('`');
    return out;
}

template <typename Names> std::string backtickedList(const Names& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) {
            out += ", ";
        }
        out += backticked(name);
    }
    return out;
}

std::string howToFix(const std::vector<std::string>& unknown,
                     const std::map<std::string, std::string>& suggestions, const NameSet& declared,
                     std::string_view tool) {
    // A single unknown name with a suggestion gets the question form; several names, or one
    // without a close match, fall through to the full list of accepted names.
    if (unknown.size() == 1) {
        const auto suggestion = suggestions.find(unknown.front());
        if (suggestion != suggestions.end()) {
            return backticked(tool) + " has no " + backticked(unknown.front()) +
                   " parameter \u2014 did you mean " + backticked(suggestion->second) + "?";
        }
    }
    if (!declared.empty()) {
        return backticked(tool) + " does not accept " + backtickedList(unknown) +
               ". It accepts: " + backtickedList(declared) + ".";
    }
    // With no declared names at all, every argument is unknown and the message says the tool takes
    // none.
    return backticked(tool) + " takes no arguments, so " + backtickedList(unknown) + " cannot be passed.";
}

} // namespace

NameSet declaredParameterNames(const Tool& tool) {
    const Json::Value descriptor = tool.descriptor();
    const Json::Value* schema = ToolArguments::member(descriptor, "inputSchema");
    // A descriptor without inputSchema yields no names, which makes every passed argument unknown.
    return schema == nullptr ? NameSet() : ToolSchema::declaredNames(*schema);
}

std::vector<std::string> unknownParameterNames(const Json::Value& arguments, const NameSet& declared) {
    std::vector<std::string> unknown;
    if (!arguments.is_object()) {
        return unknown;
    }
    // Object keys already iterate in ascending code-point order.
    for (const auto& [key, value] : arguments.items()) {
        if (!declared.contains(key)) {
            unknown.push_back(key);
        }
    }
    return unknown;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    return distance(characters(a), characters(b));
}

std::optional<std::string> closestName(std::string_view name, const NameSet& declared) {
    // Lowercasing and then NFC on both sides means, for example, Ref matches ref without any
    // distance being computed.
    const std::string lowered = Text::lowercased(name);
    const std::string loweredNFC = Text::nfc(lowered);
    for (const std::string& candidate : declared) {
        if (Text::nfc(Text::lowercased(candidate)) == loweredNFC) {
            return candidate;
        }
    }

    // The limit counts graphemes of the name as typed, while the distance uses its lowercased
    // form.
    const std::size_t limit = suggestionLimit(Text::graphemeCount(name));
    const std::size_t loweredCount = Text::graphemeCount(lowered);
    std::optional<std::vector<std::string>>
        loweredCharacters; // built only when some candidate is near enough
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : declared) {
        const std::vector<std::string> candidateCharacters = characters(Text::lowercased(candidate));
        // The distance is at least the difference in length: skip the table when that is already too far.
        const std::size_t lengthGap = candidateCharacters.size() > loweredCount
                                          ? candidateCharacters.size() - loweredCount
                                          : loweredCount - candidateCharacters.size();
        if (lengthGap > limit) {
            continue;
        }
        if (!loweredCharacters) {
            loweredCharacters = characters(lowered);
        }
        const std::size_t d = distance(*loweredCharacters, candidateCharacters);
        // Only a strictly smaller distance replaces the best, and the set iterates in sorted
        // order, so a tie keeps the earlier name.
        if (d <= limit && (!best || d < bestDistance)) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<Json::Value> rejection(const Json::Value& arguments, std::string_view toolName,
                                     const NameSet& declared) {
    const std::vector<std::string> unknown = unknownParameterNames(arguments, declared);
    if (unknown.empty()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> suggestions;
    // Names with no candidate within the limit get no entry, so didYouMean appears only when at
    // least one suggestion exists.
    for (const std::string& name : unknown) {
        if (auto suggestion = closestName(name, declared)) {
            suggestions.emplace(name, std::move(*suggestion));
        }
    }
    ToolError refusal(unknownParameterCode);
    // The accepted list is copied from the sorted set, so it comes out in ascending order.
    refusal.with("tool", toolName)
        .with("unknownParameters", unknown)
        .with("acceptedParameters", std::vector<std::string>(declared.begin(), declared.end()))
        .howToFix(howToFix(unknown, suggestions, declared, toolName));
    if (!suggestions.empty()) {
        refusal.with("didYouMean", suggestions);
    }
    return refusal.object();
}

std::optional<Json::Value> rejection(const Json::Value& arguments, const Tool& tool) {
    return rejection(arguments, tool.name(), declaredParameterNames(tool));
}

} // namespace kestrio::ToolArgumentValidation
