#pragma once

namespace kestrio::Platform {

// The window server's event-type numbers: the types of posted events, and the types the idle-time
// query takes.
namespace EventType {
inline constexpr int leftMouseDown = 1;
inline constexpr int leftMouseUp = 2;
inline constexpr int rightMouseDown = 3;
inline constexpr int rightMouseUp = 4;
inline constexpr int mouseMoved = 5;
inline constexpr int leftMouseDragged = 6;
inline constexpr int rightMouseDragged = 7;
inline constexpr int keyDown = 10;
inline constexpr int keyUp = 11;
inline constexpr int flagsChanged = 12;
inline constexpr int scrollWheel = 22;
inline constexpr int otherMouseDown = 25;
inline constexpr int otherMouseUp = 26;
inline constexpr int otherMouseDragged = 27;
} // namespace EventType

} // namespace kestrio::Platform
