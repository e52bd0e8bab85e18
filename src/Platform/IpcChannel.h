#pragma once

#include <cstddef>
#include <string_view>

namespace kestrio::Platform {

// The byte stream under one IPC connection (a connected socket, or an in-memory pipe pair). One thread
// reads while others write; `shutdown` may come from any thread at any time.
class IpcChannel {
public:
    virtual ~IpcChannel() = default;

    // Waits for bytes and reads what has arrived, at most `capacity`: the count, 0 at the end of the
    // stream (or after shutdown), -1 on failure.
    virtual long read(char* buffer, std::size_t capacity) = 0;
    // Whether bytes (or the end) arrive within `seconds`.
    virtual bool waitReadable(double seconds) = 0;
    // Writes every byte, waiting for the peer as long as it takes; false when the stream failed or was
    // shut down.
    virtual bool write(std::string_view bytes) = 0;
    // One attempt that never waits: how many bytes went out (possibly 0), -1 on failure.
    virtual long tryWrite(std::string_view bytes) = 0;
    // Ends the stream both ways: blocked reads and writes return, and the peer reads the end.
    virtual void shutdown() = 0;
};

} // namespace kestrio::Platform
