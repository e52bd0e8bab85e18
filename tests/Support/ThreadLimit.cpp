#include "Support/ThreadLimit.h"

#include "Support/AnotherUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace kestrio::TestSupport::ThreadLimit {

namespace {

constexpr const char* systemTemporaryFolder = "/tmp";
// How the child ends when it has no temporary folder to use.
constexpr int noTemporaryFolderStatus = 77;

// The temporary folder that the test runs with ($TMPDIR, else the system's).
std::string testsTemporaryFolder() {
    std::error_code unreadable;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(unreadable);
    return unreadable ? systemTemporaryFolder : folder.string();
}

// Points $TMPDIR at the first of the test's temporary folder and the system's in which this process may
// make folders; false when it may in neither.
bool useWritableTemporaryFolder() {
    for (const std::string& folder : {testsTemporaryFolder(), std::string(systemTemporaryFolder)}) {
        if (::access(folder.c_str(), W_OK | X_OK) == 0) {
            return ::setenv("TMPDIR", folder.c_str(), 1) == 0;
        }
    }
    return false;
}

// Root's threads are never limited: the child becomes another user, then finds a temporary folder.
[[noreturn]] void runAsChild(const std::function<void()>& scenario, AnotherUser::Ids user) {
    if (::geteuid() == 0 && !AnotherUser::become(user)) {
        std::fprintf(stderr, "the child could not become another user\n");
        ::_exit(2);
    }
    if (!useWritableTemporaryFolder()) {
        ::_exit(noTemporaryFolderStatus);
    }
    scenario();
    std::fflush(nullptr);
    // At once: what the forked copy of the test program holds is not the child's to clean up.
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace

std::optional<std::string> runInChild(const std::function<void()>& scenario) {
    const AnotherUser::Ids user = AnotherUser::ids();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    if (child == 0) {
        runAsChild(scenario, user);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the child was lost";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == noTemporaryFolderStatus) {
        return "the child's user may make folders neither in " + testsTemporaryFolder() + " nor in " +
               systemTemporaryFolder;
    } else if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child ended on signal " << WTERMSIG(status);
    } else if (WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child failed (its failures are above)";
    }
    return std::nullopt;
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
