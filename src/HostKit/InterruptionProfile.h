#pragma once

namespace kestrio {

// When a wrapped tool waits for the user to be idle.
enum class DeferMode {
    always,    // whenever deferral is on
    focusTool, // only when the settings also defer tools that bring an app to the front
};

// How a tool disturbs the user, and what the wrapper saves before it and puts back after it. The gate
// and the save and restore steps apply in both modes.
struct InterruptionProfile {
    DeferMode mode = DeferMode::always;
    bool restoresMouse = false; // save the pointer position before the call and warp it back after
    bool restoresFocus = false; // save the frontmost app before the call and bring it back after

    bool operator==(const InterruptionProfile&) const = default;
};

} // namespace kestrio
