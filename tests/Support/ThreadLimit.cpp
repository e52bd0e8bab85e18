#include "Support/ThreadLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrio::TestSupport::ThreadLimit {

namespace {

constexpr uid_t fallbackNobody = 65534;

// Root's threads are never limited: the child becomes nobody (and stays readable under /proc to its
// own user, as the peer checks of the programs need).
bool dropRoot() {
    if (::geteuid() != 0) {
        return true;
    }
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : fallbackNobody;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : fallbackNobody;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

} // namespace

std::string runInChild(const std::function<void()>& scenario) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return "fork failed";
    }
    if (child == 0) {
        if (!dropRoot()) {
            std::fprintf(stderr, "the child could not become nobody\n");
            ::_exit(2);
        }
        scenario();
        std::fflush(nullptr);
        // At once: what the forked copy of the test program holds is not the child's to clean up.
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return "lost";
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return WEXITSTATUS(status) == 0 ? "passed" : "failed";
}

bool refuseThreads(pid_t process, bool refuse) {
    rlimit limit{};
    if (::prlimit(process, RLIMIT_NPROC, nullptr, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = refuse ? 0 : limit.rlim_max;
    return ::prlimit(process, RLIMIT_NPROC, &limit, nullptr) == 0;
}

} // namespace kestrio::TestSupport::ThreadLimit
