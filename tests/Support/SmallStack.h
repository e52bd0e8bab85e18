#pragma once

#include <cstddef>
#include <functional>

namespace kestrio::TestSupport {

// The stack a thread of a busy process may well have: enough for any walk that keeps its own
// bookkeeping, far too little for one C++ frame per level of a deep tree.
inline constexpr std::size_t smallStackBytes = 512 * 1024;

// Runs `body` to its end on a thread of its own with a stack of `stackBytes` (std::thread cannot
// set one), so a test can show that work over a tree of any depth makes no deep recursion: a
// recursion that deep crashes the test program rather than passing. An exception that escapes the
// body is rethrown on the calling thread.
void runOnSmallStack(const std::function<void()>& body, std::size_t stackBytes = smallStackBytes);

} // namespace kestrio::TestSupport
