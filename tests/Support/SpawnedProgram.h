#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrio::TestSupport {

// Starts `program` without arguments, with only `environment` and the file actions given; -1 when it
// could not be started.
inline pid_t spawnProgram(const char* program, const std::vector<std::string>& environment,
                          const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    // SIGPIPE at its default, as a client starts the program, though this process may ignore it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program, actions, &attributes, argv, variables.data());
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Whether something accepts connections at the socket within a few seconds.
inline bool answersWithin(const std::string& socketPath, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    while (std::chrono::steady_clock::now() < end) {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(probe);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One of the built programs run by a test or benchmark, optionally with its standard input and output
// on pipes; killed and waited for at the end. One thread writes, one reads.
class SpawnedProgram {
public:
    enum class Streams { inherited, piped };

    SpawnedProgram(const char* program, const std::vector<std::string>& environment,
                   Streams streams = Streams::inherited) {
        if (streams == Streams::inherited) {
            pid_ = spawnProgram(program, environment);
            return;
        }
        // A program that ends before it has read all its input then fails write() rather than ending this
        // process by the signal.
        std::signal(SIGPIPE, SIG_IGN);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            return;
        }
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        pid_ = spawnProgram(program, environment, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        in_ = input[1];
        out_ = output[0];
    }
    ~SpawnedProgram() {
        closeInput();
        if (out_ >= 0) {
            ::close(out_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes all of `bytes` to the program's input; false when it is closed.
    bool write(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written = ::write(in_, bytes.data() + sent, bytes.size() - sent);
            if (written <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(written);
        }
        return true;
    }

    // Ends the program's input.
    void closeInput() {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
    }

    // Whether the pipe of the program's input takes no more for now: the program is not reading it.
    bool inputFull() const {
        pollfd input{in_, POLLOUT, 0};
        return in_ >= 0 && ::poll(&input, 1, 0) == 0;
    }
    // Whether the program has yet to read some of its input.
    bool inputPending() const {
        int held = 0;
        return in_ >= 0 && ::ioctl(in_, FIONREAD, &held) == 0 && held > 0;
    }

    // Waits for the program to end: its exit status, or -1 when a signal ended it.
    int waitForExit() {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The next line of the program's output, without its line feed; "" once the output has ended.
    std::string readLine() {
        for (;;) {
            const std::size_t end = buffer_.find('\n', start_);
            if (end != std::string::npos) {
                std::string line = buffer_.substr(start_, end - start_);
                start_ = end + 1;
                return line;
            }
            buffer_.erase(0, start_);
            start_ = 0;
            char chunk[65536];
            const ssize_t got = ::read(out_, chunk, sizeof chunk);
            if (got <= 0) {
                return "";
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
};

} // namespace kestrio::TestSupport
