#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrio::TestSupport {

// A FIFO made at a path, as a user makes one to watch a file. A writer that opens it blocking waits
// for a reader; with a stalled reader (one that holds it open but never reads, the pipe full), a
// blocking write waits for good.
class FifoAtPath {
public:
    enum class Reader { none, stalled };

    FifoAtPath(const std::string& path, Reader reader) : path_(path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        if (reader == Reader::stalled) {
            reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_TRUE(reader_ >= 0 && filler >= 0);
            const std::string chunk(4096, 'x');
            while (::write(filler, chunk.data(), chunk.size()) > 0) {
            }
            while (::write(filler, "x", 1) == 1) { // a write no larger than PIPE_BUF goes whole or not at all
            }
            ::close(filler);
        }
    }
    ~FifoAtPath() {
        if (reader_ >= 0) {
            ::close(reader_);
        }
    }
    FifoAtPath(const FifoAtPath&) = delete;
    FifoAtPath& operator=(const FifoAtPath&) = delete;

    // Whether `call`, run on a thread of its own, returns by itself within a limit no working call
    // comes near. A call still waiting on the FIFO then is set free (read from until it returns), so
    // the test goes on either way.
    bool returnsWithoutWaiting(const std::function<void()>& call) {
        std::future<void> done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
            return true;
        }
        const int reader = reader_ >= 0 ? reader_ : ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char buffer[65536];
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            while (::read(reader, buffer, sizeof buffer) > 0) {
            }
        }
        if (reader != reader_) {
            ::close(reader);
        }
        return false;
    }

private:
    std::string path_;
    int reader_ = -1;
};

} // namespace kestrio::TestSupport
