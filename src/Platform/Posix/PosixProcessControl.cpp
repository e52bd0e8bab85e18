#include "Platform/Posix/PosixProcessControl.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrio::Platform {

namespace {

// Through syscall(2): this C library's <sys/pidfd.h> declares its wrappers without C linkage.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

int pidfdSendSignal(int fd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0u));
}

class PidfdProcess final : public PinnedProcess {
public:
    // `fd` the pidfd, or -1 with `pinError` (0: no process had the pid).
    PidfdProcess(int fd, int pinError) : fd_(fd), pinError_(pinError) {}
    ~PidfdProcess() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PidfdProcess(const PidfdProcess&) = delete;
    PidfdProcess& operator=(const PidfdProcess&) = delete;

    bool isRunning() const override {
        if (fd_ < 0) {
            return pinError_ != 0;
        }
        pollfd exited{fd_, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&exited, 1, 0);
        } while (ready < 0 && errno == EINTR);
        // A poll that fails says nothing about the process: it counts as running, not as gone.
        return ready <= 0;
    }

    SignalOutcome send(int signal) override {
        if (fd_ < 0) {
            return pinError_ != 0 ? SignalOutcome{SignalOutcome::Kind::failed, pinError_}
                                  : SignalOutcome{SignalOutcome::Kind::notRunning, 0};
        }
        if (!isRunning()) {
            return {SignalOutcome::Kind::notRunning, 0};
        }
        if (pidfdSendSignal(fd_, signal) == 0) {
            return {SignalOutcome::Kind::sent, 0};
        }
        if (errno == ESRCH) {
            return {SignalOutcome::Kind::notRunning, 0};
        }
        return {SignalOutcome::Kind::failed, errno};
    }

private:
    int fd_;
    int pinError_;
};

} // namespace

std::int32_t PosixProcessControl::ownPid() const {
    return ::getpid();
}

std::unique_ptr<PinnedProcess> PosixProcessControl::pin(std::int32_t pid) {
    if (pid <= 0) {
        return std::make_unique<PidfdProcess>(-1, 0);
    }
    // A pidfd is always close-on-exec.
    const int fd = pidfdOpen(pid);
    if (fd >= 0) {
        return std::make_unique<PidfdProcess>(fd, 0);
    }
    return std::make_unique<PidfdProcess>(-1, errno == ESRCH ? 0 : errno);
}

} // namespace kestrio::Platform
