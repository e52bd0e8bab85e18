#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrio {

// The answer to looking for a remembered element in a new snapshot: exactly one reference, several
// candidates (sorted as text), or none.
class LocatorMatch {
public:
    enum class Kind { resolved, ambiguous, gone };

    static LocatorMatch resolved(std::string ref) { return LocatorMatch(Kind::resolved, {std::move(ref)}); }
    static LocatorMatch ambiguous(std::vector<std::string> refs) {
        return LocatorMatch(Kind::ambiguous, std::move(refs));
    }
    static LocatorMatch gone() { return LocatorMatch(Kind::gone, {}); }

    Kind kind() const { return kind_; }
    bool isResolved() const { return kind_ == Kind::resolved; }
    bool isAmbiguous() const { return kind_ == Kind::ambiguous; }
    bool isGone() const { return kind_ == Kind::gone; }
    // The one reference of `resolved`; empty text otherwise.
    const std::string& ref() const { return kind_ == Kind::resolved ? refs_.front() : none_; }
    // The candidates of `ambiguous`; empty otherwise.
    const std::vector<std::string>& candidates() const { return kind_ == Kind::ambiguous ? refs_ : noRefs_; }

    friend bool operator==(const LocatorMatch&, const LocatorMatch&) = default;

private:
    LocatorMatch(Kind kind, std::vector<std::string> refs) : kind_(kind), refs_(std::move(refs)) {}

    Kind kind_;
    std::vector<std::string> refs_;
    inline static const std::string none_;
    inline static const std::vector<std::string> noRefs_;
};

} // namespace kestrio
