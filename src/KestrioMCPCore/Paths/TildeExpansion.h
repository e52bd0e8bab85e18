#pragma once

#include "Platform/ProcessEnvironment.h"

#include <string>

namespace kestrio::TildeExpansion {

// The path with a leading "~" (this user's home) or "~name" (that user's home) replaced by the home
// folder, without its trailing slashes; any other text, or one whose home is unknown, as it is.
std::string expanded(const Platform::ProcessEnvironment* environment, const std::string& text);

} // namespace kestrio::TildeExpansion
