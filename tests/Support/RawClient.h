#pragma once

#include "Platform/IpcFrame.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrio::TestSupport {

// A client that speaks raw bytes to a listener's socket, in the IPC connection's frames when asked:
// nothing is read but what a test reads. One thread sends, one reads.
class RawClient {
public:
    explicit RawClient(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(connected_) << path;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    // Sends all the bytes, however long the listener takes to read them; false once the stream failed.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    bool sendMessage(const Json::Value& message) {
        const std::optional<std::string> frame = Platform::IpcFrame::encode(message);
        return frame && send(*frame);
    }
    // A hello that exports nothing.
    bool sendHello() { return sendMessage({{"type", "hello"}, {"interfaces", Json::Value::array()}}); }
    // Reads until the end of the stream (within a few seconds); the bytes read. A stream closed with
    // our bytes unread ends in a reset.
    std::string readToEnd() {
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string bytes;
        char buffer[65536];
        while (true) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ended_ = got == 0 || errno == ECONNRESET;
                return bytes;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    bool ended() const { return ended_; }
    // The next message the host sent; nothing once the stream has ended or failed.
    std::optional<Json::Value> receiveMessage() {
        std::string head(Platform::IpcFrame::headerBytes, '\0');
        if (::recv(fd_, head.data(), head.size(), MSG_WAITALL) != static_cast<ssize_t>(head.size())) {
            return std::nullopt;
        }
        std::size_t length = 0;
        for (const char byte : head) {
            length = (length << 8) | static_cast<unsigned char>(byte);
        }
        std::string payload(length, '\0');
        if (::recv(fd_, payload.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) {
            return std::nullopt;
        }
        return Json::parseContainer(payload);
    }
    // Whether a send would take some bytes at once.
    bool writable() const {
        pollfd socket{fd_, POLLOUT, 0};
        return ::poll(&socket, 1, 0) > 0;
    }
    // Ends the stream both ways, so that a thread sending on it returns.
    void hangUp() { ::shutdown(fd_, SHUT_RDWR); }
    void readSome(std::size_t count) {
        std::string bytes(count, '\0');
        EXPECT_GT(::recv(fd_, bytes.data(), count, MSG_WAITALL), 0);
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    bool connected_ = false;
    bool ended_ = false;
};

} // namespace kestrio::TestSupport
