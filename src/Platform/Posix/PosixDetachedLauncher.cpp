#include "Platform/Posix/PosixDetachedLauncher.h"

#include "Platform/Posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrio::Platform {

namespace {

constexpr int forkFailed = 1;

// Runs in the forked children, where only async-signal-safe calls may run: everything the exec needs
// is made before the fork. A failed exec writes one byte to `report`, which a successful one closes.
[[noreturn]] void becomeDetached(const char* executable, char* const* arguments, int report) {
    if (::setsid() < 0) {
        ::_exit(forkFailed);
    }
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
        ::_exit(grandchild < 0 ? forkFailed : 0);
    }
    const int nullDevice = ::open("/dev/null", O_RDWR);
    for (int stream = 0; stream <= 2 && nullDevice >= 0; ++stream) {
        ::dup2(nullDevice, stream);
    }
    // Whatever else is open (our own parent's leftovers included) closes at the exec.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        ::signal(signalNumber, SIG_DFL);
    }
    if (nullDevice >= 0 && ::chdir("/") == 0) {
        ::execve(executable, arguments, environ);
    }
    const char failed = 1;
    [[maybe_unused]] const ssize_t written = ::write(report, &failed, 1);
    ::_exit(forkFailed);
}

} // namespace

bool PosixDetachedLauncher::launchDetached(const std::string& executable) {
    return launch(executable, {});
}

bool PosixDetachedLauncher::launch(const std::string& executable, const std::vector<std::string>& arguments) {
    const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (executable.empty() || executable.front() != '/' || holdsNul(executable) ||
        std::any_of(arguments.begin(), arguments.end(), holdsNul)) {
        return false;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        becomeDetached(executable.c_str(), argv.data(), writing.get());
    }
    writing.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;
    }
    // The end of the pipe without a byte: the program was exec'd.
    char failed = 0;
    ssize_t got = 0;
    do {
        got = ::read(reading.get(), &failed, 1);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

} // namespace kestrio::Platform
