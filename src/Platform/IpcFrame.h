#pragma once

#include "Json/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The wire format of an IPC connection: each message is a frame, a 4-byte big-endian length followed by
// that many bytes of compact UTF-8 JSON, one object of at most Json::maxReceivedValues values. A length
// of 0 or above `maxPayloadBytes`, or bytes that are not such an object, make the stream unusable: the
// connection ends.
namespace kestrio::Platform::IpcFrame {

inline constexpr std::size_t headerBytes = 4;
// Room for the largest message the system's programs pass, escaped: the programs that pass lines and
// answers check their own limits against it. A length beyond it is a broken stream, not a message.
inline constexpr std::size_t maxPayloadBytes = 705u << 20;
// What a decoder keeps between frames: room grown for a larger frame is given back once it is taken.
inline constexpr std::size_t keptBufferBytes = 1u << 20;

// The frame of `message`; nothing when its JSON is longer than maxPayloadBytes or cannot be written.
std::optional<std::string> encode(const Json::Value& message);

// Cuts frames out of the bytes of a stream as they arrive. One thread at a time.
class Decoder {
public:
    enum class Status {
        incomplete, // more bytes are needed
        message,    // a message was taken out
        malformed,  // the stream is unusable from here on
    };

    void append(std::string_view bytes);
    // The next whole frame's message, if one has arrived.
    Status next(Json::Value& message);
    // The room the decoder holds for bytes, in bytes.
    std::size_t heldBytes() const { return buffer_.capacity(); }

private:
    // The length of the frame at `start_` once its header is there; nothing before, or when the length
    // is outside the rules.
    std::optional<std::size_t> nextLength() const;

    std::string buffer_;
    std::size_t start_ = 0; // bytes of buffer_ already taken
};

} // namespace kestrio::Platform::IpcFrame
