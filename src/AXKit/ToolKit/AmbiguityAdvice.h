#pragma once

#include <cstddef>
#include <string>

namespace kestrio {

// The "howToFix" of an identity that fits several apps, for the tools that take an app identity:
// how many of the `total` matches are listed when not all are, then how to narrow the identity.
std::string ambiguityAdvice(std::size_t shown, std::size_t total);

} // namespace kestrio
