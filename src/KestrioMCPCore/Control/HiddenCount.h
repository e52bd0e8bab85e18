#pragma once

#include <cstdint>

namespace kestrio {

// Children of an element that its control-tree node does not hold: a known number of them, none, or a
// number that cannot be told.
class HiddenCount {
public:
    enum class Kind { known, none, unknown };

    // Default: nothing hidden.
    constexpr HiddenCount() = default;

    static constexpr HiddenCount known(std::int64_t count) { return HiddenCount(Kind::known, count); }
    static constexpr HiddenCount none() { return HiddenCount(); }
    static constexpr HiddenCount unknown() { return HiddenCount(Kind::unknown, 0); }

    // What is left of `total` once `taken` are loaded: `known` of the difference when it is above zero,
    // else `none`. Both come from the app, so the subtraction saturates instead of overflowing.
    static HiddenCount ofDifference(std::int64_t total, std::int64_t taken);

    // `more` further children left out: a known count grows (saturating), `none` becomes `known` when
    // `more` is above zero, `unknown` stays `unknown`.
    HiddenCount adding(std::int64_t more) const;

    constexpr Kind kind() const { return kind_; }
    constexpr bool isKnown() const { return kind_ == Kind::known; }
    constexpr bool isNone() const { return kind_ == Kind::none; }
    constexpr bool isUnknown() const { return kind_ == Kind::unknown; }
    // The number of a `known` count; 0 for the other cases.
    constexpr std::int64_t count() const { return count_; }

    friend constexpr bool operator==(const HiddenCount&, const HiddenCount&) = default;

private:
    constexpr HiddenCount(Kind kind, std::int64_t count) : kind_(kind), count_(count) {}

    Kind kind_ = Kind::none;
    std::int64_t count_ = 0;
};

} // namespace kestrio
