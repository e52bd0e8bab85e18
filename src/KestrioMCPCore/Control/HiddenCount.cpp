/*
 * Both operations clamp at the int64 limits instead of overflowing, and only a known count carries
 * a number. E.g. ofDifference(10, 3) gives known(7), while (3, 5) gives none.
 */
#include "KestrioMCPCore/Control/HiddenCount.h"

namespace kestrio {

HiddenCount HiddenCount::ofDifference(std::int64_t total, std::int64_t taken) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(total, taken, &difference)) {
        // Taking away a negative number overflows upwards; a positive one, downwards (below zero).
        return taken < 0 ? known(INT64_MAX) : none();
    }
    return difference > 0 ? known(difference) : none();
}

HiddenCount HiddenCount::adding(std::int64_t more) const {
    switch (kind_) {
    case Kind::unknown:
        return *this;
    case Kind::none:
        return more > 0 ? known(more) : none();
    case Kind::known:
        break;
    }
    std::int64_t sum = 0;
    if (__builtin_add_overflow(count_, more, &sum)) {
        // The result is clamped toward the side `more` pushed it: up for a positive `more`, down
        // otherwise.
        sum = more > 0 ? INT64_MAX : INT64_MIN;
    }
    return known(sum);
}

} // namespace kestrio
