#include "Platform/Posix/PosixProcessControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

// Only children these tests start are ever signalled (the suite may run as root).
namespace kestrio {
namespace {

using Platform::SignalOutcome;

constexpr SignalOutcome sent{SignalOutcome::Kind::sent, 0};
constexpr SignalOutcome notRunning{SignalOutcome::Kind::notRunning, 0};

// A child that waits for signals until one ends it. Until it is reaped its pid cannot go to another
// process, so the guard may kill it by pid if a test stops half-way.
class WaitingChild {
public:
    WaitingChild() : pid_(::fork()) {
        if (pid_ == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    ~WaitingChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    pid_t pid() const { return pid_; }
    // Blocks until the child has exited, leaving it a zombie; the signal that ended it.
    int waitForExitWithoutReaping() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0 ? info.si_status : -1;
    }
    void reap() {
        int status = 0;
        reaped_ = ::waitpid(pid_, &status, 0) == pid_;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

TEST(PosixProcessControl, SignalsThePinnedChildAndCountsItsZombieAsGone) {
    Platform::PosixProcessControl control;
    WaitingChild child;
    ASSERT_GT(child.pid(), 0);
    const auto pinned = control.pin(child.pid());
    EXPECT_TRUE(pinned->isRunning());
    ASSERT_EQ(pinned->send(SIGTERM), sent);

    // Exited but not reaped: a zombie, which is gone and gets no further signal.
    EXPECT_EQ(child.waitForExitWithoutReaping(), SIGTERM);
    EXPECT_FALSE(pinned->isRunning());
    EXPECT_EQ(pinned->send(SIGKILL), notRunning);

    // Reaped: the pid is free for any process to take, and the pin still reaches none of them.
    child.reap();
    EXPECT_FALSE(pinned->isRunning());
    EXPECT_EQ(pinned->send(SIGKILL), notRunning);
}

TEST(PosixProcessControl, PidsThatNameNoProcessPinNothing) {
    Platform::PosixProcessControl control;
    // 0 and negative pids name process groups; the largest pid is beyond any pid the kernel gives.
    for (const std::int32_t pid :
         {0, -1, -static_cast<std::int32_t>(::getpid()), std::numeric_limits<std::int32_t>::max()}) {
        const auto pinned = control.pin(pid);
        EXPECT_FALSE(pinned->isRunning()) << pid;
        EXPECT_EQ(pinned->send(SIGKILL), notRunning) << pid;
    }
    EXPECT_EQ(control.ownPid(), ::getpid());
}

} // namespace
} // namespace kestrio
