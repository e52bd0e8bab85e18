#pragma once

#include <cstdint>
#include <string>

namespace kestrio {

// A running app under the pid by which it can be driven.
struct RunningApp {
    std::int32_t pid = 0;     // always 1 or more
    std::string bundleId;     // empty when the app has none
    std::string name;         // "(unknown)" when the app has none
    bool isRegular = false;   // regular activation policy: Dock icon and menus
    bool isFrontmost = false; // the active app

    bool operator==(const RunningApp&) const = default;
};

} // namespace kestrio
