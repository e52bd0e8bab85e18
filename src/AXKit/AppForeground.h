#pragma once

#include "Platform/Services.h"

#include <cstdint>
#include <optional>

// What the tools that post input at an element do first: bring the element's app to the front and give
// it a moment to get there, so the click or keystrokes reach that app.
namespace kestrio::AppForeground {

// With a pid that names a running app: activates it and sleeps `pauseSeconds` on the platform's
// clock, whether or not the activation took. Without (no pid, no such app, no activation service):
// does nothing and does not pause.
void bringForward(const Platform::Services& platform, std::optional<std::int32_t> pid, double pauseSeconds);

} // namespace kestrio::AppForeground
