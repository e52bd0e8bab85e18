#pragma once

#include <string_view>

// Fixed by the build when it compiles the program; nothing computes them at run time.
namespace kestrio::BuildStamp {

// UTC build time, "YYYY-MM-DDTHH:MM:SSZ".
extern const std::string_view builtAt;
// Twelve hex digits of the source revision, "-dirty", "+", then builtAt: 39 characters.
extern const std::string_view buildId;

} // namespace kestrio::BuildStamp
