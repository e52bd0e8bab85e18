#pragma once

#include <cstddef>
#include <string>

namespace kestrio::TestSupport {

// A "ping" request of `bytes` bytes, without a line feed, padded out by a parameter the server ignores;
// no shorter than the request with no padding.
inline std::string paddedPing(int id, std::size_t bytes) {
    const std::string head =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping","params":{"pad":")";
    const std::string tail = "\"}}";
    std::string line = head;
    line.append(bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0, 'x');
    return line + tail;
}

} // namespace kestrio::TestSupport
