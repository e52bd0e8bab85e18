#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// Thread starts that fail for real, as they do in a process at its thread limit (RLIMIT_NPROC). Root
// is not held to that limit, so a test that runs as root runs its scenario as another user.
namespace kestrio::TestSupport::ThreadLimit {

// Runs `scenario`, which may use the test's assertions, in a forked child of its own (where only the
// calling thread goes on); the test fails unless the child passes. The child runs as another user
// (AnotherUser) when the test runs as root, so it can use only what that user may: the built programs,
// and the folders it makes itself under its temporary folder ($TMPDIR), which is the test's when that
// user may make folders there and else the system's /tmp. When it may in neither, the scenario does
// not run, and the reason is returned: the caller skips the test with it (a skip here would end only
// this function, and the test would go on).
[[nodiscard]] std::optional<std::string> runInChild(const std::function<void()>& scenario);

// Makes every new thread of the process (0: the calling one) fail to start, or start again; false
// when its limit could not be changed. For the child of runInChild and the processes it starts.
bool refuseThreads(pid_t process, bool refuse);

} // namespace kestrio::TestSupport::ThreadLimit
