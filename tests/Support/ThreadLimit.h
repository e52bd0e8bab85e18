#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Thread starts that fail for real, as they do in a process at its thread limit (RLIMIT_NPROC). Root
// is not held to that limit, so a test that runs as root runs its scenario as the user nobody.
namespace kestrio::TestSupport::ThreadLimit {

// Runs `scenario`, which may use the test's assertions, in a forked child of its own (where only the
// calling thread goes on), and answers how the child ended: "passed", "failed", or "signal <n>" (a
// process that aborted, say). The child runs as nobody when the test runs as root, so it can use only
// what that user may: a private temporary folder made in the child, and the built programs.
std::string runInChild(const std::function<void()>& scenario);

// Makes every new thread of the process (0: the calling one) fail to start, or start again; false
// when its limit could not be changed. For the child of runInChild and the processes it starts.
bool refuseThreads(pid_t process, bool refuse);

} // namespace kestrio::TestSupport::ThreadLimit
