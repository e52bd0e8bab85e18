#pragma once

#include <optional>
#include <string_view>

namespace kestrio {

// What a deferring tool does when its defer budget runs out while the user is still active.
enum class OnDeferTimeout {
    executeAnyway, // run the tool anyway
    reportBusy,    // do not run it; answer that the user is busy
};

// The raw text by which the case is written and read ("executeAnyway", "reportBusy").
std::string_view rawValue(OnDeferTimeout value);
// Nothing for a text that is neither raw value (letter case included).
std::optional<OnDeferTimeout> onDeferTimeoutFromRaw(std::string_view rawValue);

} // namespace kestrio
