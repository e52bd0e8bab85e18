#include "Platform/IpcFrame.h"

namespace kestrio::Platform::IpcFrame {

std::optional<std::string> encode(const Json::Value& message) {
    // The text is written after room left for its header, which is filled in once its length is known:
    // a long message is neither moved nor copied again.
    std::string frame(headerBytes, '\0');
    if (!Json::appendCompact(frame, message)) {
        return std::nullopt;
    }
    const std::size_t length = frame.size() - headerBytes;
    if (length > maxPayloadBytes) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < headerBytes; ++index) {
        frame[index] = static_cast<char>((length >> (8 * (headerBytes - 1 - index))) & 0xFF);
    }
    return frame;
}

void Decoder::append(std::string_view bytes) {
    // What was taken goes before the buffer grows, so it holds at most one frame and a read's worth.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
    // Room for the whole frame at once, once its length is known: grown read by read, the buffer would
    // end up to twice as large, and hold an old copy while it grows.
    if (const std::optional<std::size_t> length = nextLength()) {
        buffer_.reserve(headerBytes + *length);
    }
}

Decoder::Status Decoder::next(Json::Value& message) {
    if (buffer_.size() - start_ < headerBytes) {
        return Status::incomplete;
    }
    const std::optional<std::size_t> length = nextLength();
    if (!length) {
        return Status::malformed;
    }
    if (buffer_.size() - start_ - headerBytes < *length) {
        return Status::incomplete;
    }
    std::optional<Json::Value> parsed = Json::parseContainer(
        std::string_view(buffer_).substr(start_ + headerBytes, *length), Json::maxReceivedValues);
    start_ += headerBytes + *length;
    if (buffer_.capacity() > keptBufferBytes) {
        // The large frame's room goes now, before its message is handled; what follows it is at most a
        // read's worth.
        std::string(buffer_, start_).swap(buffer_);
        start_ = 0;
    }
    if (!parsed || !parsed->is_object()) {
        return Status::malformed;
    }
    message = std::move(*parsed);
    return Status::message;
}

std::optional<std::size_t> Decoder::nextLength() const {
    if (buffer_.size() - start_ < headerBytes) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (std::size_t index = 0; index < headerBytes; ++index) {
        length = (length << 8) | static_cast<unsigned char>(buffer_[start_ + index]);
    }
    if (length == 0 || length > maxPayloadBytes) {
        return std::nullopt;
    }
    return length;
}

} // namespace kestrio::Platform::IpcFrame
