#include "Platform/Posix/PosixCommandRunner.h"

#include "Platform/Posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace kestrio::Platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Far beyond any wait the system asks for; keeps the time arithmetic below in range.
constexpr double longestCommandWaitSeconds = 1e7;

SteadyClock::time_point deadlineAfter(double seconds) {
    const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, longestCommandWaitSeconds);
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(bounded));
}

// One child between its spawn and its reaping.
class Child {
public:
    // Starts the waiter; the waiter keeps the state alive for as long as the child lives.
    static std::shared_ptr<Child> watch(pid_t pid) {
        auto child = std::shared_ptr<Child>(new Child(pid));
        try {
            std::thread([child] { child->awaitExit(); }).detach();
        } catch (const std::system_error&) {
            // Without a waiter nobody could tell when it ends: stop it now and reap it here.
            ::kill(pid, SIGKILL);
            child->awaitExit();
        }
        return child;
    }

    // Whether the child ended (and was reaped) by the deadline.
    bool waitUntil(SteadyClock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return ended_.wait_until(lock, deadline, [this] { return reaped_; });
    }

    // Sends the signal unless the child has been reaped already (its pid may belong to another process).
    void signal(int signalNumber) {
        std::lock_guard lock(mutex_);
        if (!reaped_) {
            ::kill(pid_, signalNumber);
        }
    }

    std::int32_t status() {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    explicit Child(pid_t pid) : pid_(pid) {}

    void awaitExit() {
        siginfo_t info{};
        // Notice the exit but leave the zombie in place, so the pid stays ours until reaped below.
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
        }
        std::lock_guard lock(mutex_);
        int waitStatus = 0;
        pid_t reapedPid = -1;
        while ((reapedPid = ::waitpid(pid_, &waitStatus, 0)) == -1 && errno == EINTR) {
        }
        if (reapedPid == pid_) {
            if (WIFEXITED(waitStatus)) {
                status_ = WEXITSTATUS(waitStatus);
            } else if (WIFSIGNALED(waitStatus)) {
                status_ = WTERMSIG(waitStatus);
            }
        }
        reaped_ = true;
        ended_.notify_all();
    }

    const pid_t pid_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool reaped_ = false;
    std::int32_t status_ = -1;
};

// Drains the child's pipe on its own thread. The reader owns the reading end; the caller never touches
// that descriptor and stops the reader only through the cancel descriptor it polls.
class PipeReader {
public:
    PipeReader(FileDescriptor readEnd, std::size_t limit) : state_(std::make_shared<State>()) {
        state_->cancel.reset(::eventfd(0, EFD_CLOEXEC));
        try {
            thread_ = std::thread([state = state_, fd = std::move(readEnd), limit]() mutable {
                state->drain(std::move(fd), limit);
            });
        } catch (const std::system_error&) {
            state_->finish(std::string()); // no thread, no output; the descriptor closed with the lambda
        }
    }
    ~PipeReader() {
        if (!thread_.joinable()) {
            return;
        }
        if (state_->requestCancel()) {
            thread_.join();
        } else {
            thread_.detach(); // it keeps its own state; the pipe's end or an error will stop it
        }
    }

    // The bytes read to the pipe's end, when the reader got there by the deadline.
    std::optional<std::string> waitUntil(SteadyClock::time_point deadline) {
        std::unique_lock lock(state_->mutex);
        if (!state_->done.wait_until(lock, deadline, [this] { return state_->finished; })) {
            return std::nullopt;
        }
        return std::move(state_->data);
    }

private:
    struct State {
        FileDescriptor cancel;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::string data;

        bool requestCancel() {
            if (!cancel) {
                return false;
            }
            const std::uint64_t one = 1;
            return ::write(cancel.get(), &one, sizeof one) == static_cast<ssize_t>(sizeof one);
        }

        void finish(std::string bytes) {
            std::lock_guard lock(mutex);
            data = std::move(bytes);
            finished = true;
            done.notify_all();
        }

        void drain(FileDescriptor fd, std::size_t limit) {
            std::string bytes;
            char buffer[65536];
            pollfd watched[2] = {{fd.get(), POLLIN, 0}, {cancel.get(), POLLIN, 0}};
            const nfds_t count = cancel ? 2 : 1;
            while (true) {
                if (::poll(watched, count, -1) == -1) {
                    if (errno == EINTR) {
                        continue;
                    }
                    return finish(std::string()); // a failed read reads as no output
                }
                if (count == 2 && watched[1].revents != 0) {
                    return; // cancelled: the caller has stopped waiting for the output
                }
                const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
                if (got > 0) {
                    const std::size_t room = limit - std::min(limit, bytes.size());
                    bytes.append(buffer, std::min(room, static_cast<std::size_t>(got)));
                    continue;
                }
                if (got == -1 && (errno == EINTR || errno == EAGAIN)) {
                    continue;
                }
                return finish(got == 0 ? std::move(bytes) : std::string());
            }
        }
    };

    std::shared_ptr<State> state_;
    std::thread thread_;
};

enum class Sink { pipe, nullDevice };

struct SpawnRequest {
    const std::string& executable;
    const std::vector<std::string>& arguments;
    Sink out;
    Sink err;
};

// The spawned child and, when output goes to a pipe, the pipe's reading end.
struct Spawned {
    pid_t pid = -1;
    FileDescriptor readEnd;
};

std::optional<Spawned> spawn(const SpawnRequest& request) {
    if (!CommandRunner::isLaunchable(request.executable, request.arguments)) {
        return std::nullopt;
    }
    FileDescriptor nullDevice(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!nullDevice) {
        return std::nullopt;
    }
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    if (request.out == Sink::pipe || request.err == Sink::pipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request.out == Sink::pipe ? writeEnd.get() : nullDevice.get(),
                                     1);
    posix_spawn_file_actions_adddup2(&actions, request.err == Sink::pipe ? writeEnd.get() : nullDevice.get(),
                                     2);

    // The child starts with default signal handling and nothing blocked, whatever this server ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signalNumber : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) {
        sigaddset(&defaults, signalNumber);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& argument : request.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    // Only the child may hold the writing end now, so the reader sees the end when the child's done.
    writeEnd.reset();
    return Spawned{pid, std::move(readEnd)};
}

} // namespace

CommandRunner::Captured PosixCommandRunner::runCapturing(const std::string& executable,
                                                         const std::vector<std::string>& arguments,
                                                         bool captureStderr, double timeoutSeconds) {
    auto spawned = spawn({executable, arguments, Sink::pipe, captureStderr ? Sink::pipe : Sink::nullDevice});
    if (!spawned) {
        return {-1, {}};
    }
    // Started before the wait, so a child writing more than the pipe holds never blocks on it.
    PipeReader reader(std::move(spawned->readEnd), outputLimit_);
    const auto child = Child::watch(spawned->pid);

    if (!child->waitUntil(deadlineAfter(timeoutSeconds))) {
        child->signal(SIGTERM);
        if (!child->waitUntil(deadlineAfter(grace_.terminate))) {
            child->signal(SIGKILL);
            if (!child->waitUntil(deadlineAfter(grace_.kill))) {
                // Given up on: whatever the reader finished with, else nothing.
                auto finished = reader.waitUntil(SteadyClock::now());
                return {-1, finished.value_or(std::string())};
            }
        }
    }
    // A grandchild may still hold the writing end; then the output is dropped after the grace time.
    auto output = reader.waitUntil(deadlineAfter(grace_.reader));
    return {child->status(), output.value_or(std::string())};
}

CommandRunner::Outcome PosixCommandRunner::runDiscardingOutput(const std::string& executable,
                                                               const std::vector<std::string>& arguments,
                                                               double timeoutSeconds) {
    const auto spawned = spawn({executable, arguments, Sink::nullDevice, Sink::nullDevice});
    if (!spawned) {
        return {Outcome::Kind::failedToLaunch, -1};
    }
    const auto child = Child::watch(spawned->pid);
    if (child->waitUntil(deadlineAfter(timeoutSeconds))) {
        return {Outcome::Kind::exited, child->status()};
    }
    child->signal(SIGTERM);
    if (child->waitUntil(deadlineAfter(grace_.terminate))) {
        return {Outcome::Kind::timedOut, child->status()};
    }
    child->signal(SIGKILL);
    // Bounded like the capturing path: a child that survives the kill signal is left to its waiter.
    if (child->waitUntil(deadlineAfter(grace_.kill))) {
        return {Outcome::Kind::timedOut, child->status()};
    }
    return {Outcome::Kind::timedOut, -1};
}

} // namespace kestrio::Platform
