#pragma once

#include <string>
#include <string_view>

namespace kestrio {

// The last load or save of the activity settings that did not reach the host.
struct ActivityConfigFailure {
    enum class Kind { loadFailed, saveFailed };

    Kind kind = Kind::loadFailed;
    std::string text; // the host call's failure text

    bool operator==(const ActivityConfigFailure&) const = default;

    // The sentence the window shows next to its retry button.
    std::string message() const;
};

} // namespace kestrio
