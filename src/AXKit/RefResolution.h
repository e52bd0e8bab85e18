#pragma once

#include "AXKit/AXElement.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrio {

// What a reference stands for now: its live element, several candidates found again after the app
// rebuilt its interface, an element that is gone for good (or whose process was replaced), or a
// reference this registry does not know.
class RefResolution {
public:
    enum class Kind { resolved, ambiguous, stale, unknown };

    static RefResolution resolved(AXElement element) {
        return RefResolution(Kind::resolved, std::move(element), {});
    }
    static RefResolution ambiguous(std::vector<std::string> refs) {
        return RefResolution(Kind::ambiguous, std::nullopt, std::move(refs));
    }
    static RefResolution stale() { return RefResolution(Kind::stale, std::nullopt, {}); }
    static RefResolution unknown() { return RefResolution(Kind::unknown, std::nullopt, {}); }

    Kind kind() const { return kind_; }
    bool isResolved() const { return kind_ == Kind::resolved; }
    bool isAmbiguous() const { return kind_ == Kind::ambiguous; }
    bool isStale() const { return kind_ == Kind::stale; }
    bool isUnknown() const { return kind_ == Kind::unknown; }
    // The element of `resolved`; null otherwise.
    const AXElement* element() const { return element_ ? &*element_ : nullptr; }
    // The candidate references of `ambiguous`, in the order they were found; empty otherwise.
    const std::vector<std::string>& candidates() const { return candidates_; }

private:
    RefResolution(Kind kind, std::optional<AXElement> element, std::vector<std::string> candidates)
        : kind_(kind), element_(std::move(element)), candidates_(std::move(candidates)) {}

    Kind kind_;
    std::optional<AXElement> element_;
    std::vector<std::string> candidates_;
};

} // namespace kestrio
