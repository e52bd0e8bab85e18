/*
 * Tests IpcFrame. encode writes a 4 byte big-endian payload length followed by compact JSON.
 * Decoder takes bytes through append and hands out messages through next, which answers message,
 * incomplete or malformed. The tests cover byte-by-byte delivery, the payload size and value count
 * limits, payloads that are not objects or not valid UTF-8, and the decoder keeping no more than
 * keptBufferBytes once a large frame has been taken.
 */
#include "Platform/IpcFrame.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

using Status = IpcFrame::Decoder::Status;

// Takes bits 24 to 31, 16 to 23, 8 to 15 and 0 to 7 of the length as one byte each. For example,
// 300 becomes 00 00 01 2C.
std::string header(std::size_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}

TEST(IpcFrame, AFrameIsItsBigEndianLengthAndCompactJSON) {
    const std::optional<std::string> frame = IpcFrame::encode({{"type", "hello"}, {"path", "a/b"}});
    ASSERT_TRUE(frame);
    // The expected text shows keys in sorted order, no spaces, and "/" escaped as "\/".
    const std::string json = R"({"path":"a\/b","type":"hello"})";
    EXPECT_EQ(*frame, header(json.size()) + json);
}

TEST(IpcFrame, FramesAreCutOutHoweverTheBytesArrive) {
    const std::string stream = *IpcFrame::encode({{"n", 1}}) + *IpcFrame::encode({{"n", "ü"}});
    IpcFrame::Decoder decoder;
    std::vector<Json::Value> messages;
    // Feeds one byte at a time and drains next until it stops answering message. The two frames
    // must still come out whole and in order, including the multibyte "ü".
    for (const char byte : stream) {
        decoder.append(std::string_view(&byte, 1));
        Json::Value message;
        while (decoder.next(message) == Status::message) {
            messages.push_back(message);
        }
    }
    EXPECT_EQ(messages, (std::vector<Json::Value>{{{"n", 1}}, {{"n", "ü"}}}));
}

TEST(IpcFrame, LengthsAndPayloadsOutsideTheRulesMakeTheStreamUnusable) {
    const std::size_t largest = IpcFrame::maxPayloadBytes;
    // A line of 16 MiB of "/" is twice as long escaped, and still one frame.
    const std::string filler(16u << 20, '/');
    const std::optional<std::string> escaped = IpcFrame::encode({{"s", filler}});
    ASSERT_TRUE(escaped);
    EXPECT_GT(escaped->size(), 2 * filler.size());
    struct Case {
        const char* name;
        std::string bytes;
        Status expected;
    };
    // An object of exactly `values` values: itself, and the zeros of its one array.
    const auto ofValues = [](std::size_t values) {
        return *IpcFrame::encode({{"a", std::vector<int>(values - 2, 0)}});
    };
    const std::vector<Case> cases = {
        {"zero length", header(0), Status::malformed},
        {"as many values as a received text may hold", ofValues(Json::maxReceivedValues), Status::message},
        {"one value more", ofValues(Json::maxReceivedValues + 1), Status::malformed},
        {"above the largest payload, refused at the header", header(largest + 1), Status::malformed},
        {"the largest payload's length, waiting for its bytes", header(largest), Status::incomplete},
        {"a line of 16 MiB of \"/\", escaped", *escaped, Status::message},
        {"one byte, not an object", header(1) + "1", Status::malformed},
        {"an array", header(2) + "[]", Status::malformed},
        {"invalid UTF-8", header(8) + "{\"a\":\"\xff\"}", Status::malformed},
        {"a header cut short", header(5).substr(0, 3), Status::incomplete},
        {"a payload cut short", header(8) + "{\"a\"", Status::incomplete},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        IpcFrame::Decoder decoder;
        decoder.append(test.bytes);
        Json::Value message;
        EXPECT_EQ(decoder.next(message), test.expected);
    }
}

TEST(IpcFrame, ADecoderHoldsLittleOnceALargeFrameIsTaken) {
    // Builds a frame of more than 16 MiB so the decoder's buffer must grow well beyond
    // keptBufferBytes.
    const std::string large = *IpcFrame::encode({{"s", std::string(16u << 20, 'x')}});
    const std::string small = *IpcFrame::encode({{"n", 1}});
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t pieceBytes; // as the stream hands them over
        std::size_t messages;
    };
    // Pieces are 65536 bytes, and the last one is shorter because substr stops at the end. The
    // last case leaves 6 bytes of the small frame, its 4 byte header and 2 payload bytes, unread.
    const std::vector<Case> cases = {
        {"alone, at once", large, large.size(), 1},
        {"alone, in reads of 64 KiB", large, 64 << 10, 1},
        {"followed by a small one", large + small, 64 << 10, 2},
        {"followed by the start of a small one", large + small.substr(0, 6), 64 << 10, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        IpcFrame::Decoder decoder;
        std::size_t messages = 0;
        for (std::size_t at = 0; at < test.bytes.size(); at += test.pieceBytes) {
            decoder.append(std::string_view(test.bytes).substr(at, test.pieceBytes));
            Json::Value message;
            while (decoder.next(message) == Status::message) {
                ++messages;
            }
        }
        EXPECT_EQ(messages, test.messages);
        // Whatever is left unread, the decoder must not keep more than keptBufferBytes after the
        // large frame is handed out.
        EXPECT_LE(decoder.heldBytes(), IpcFrame::keptBufferBytes);
    }
}

} // namespace
} // namespace kestrio::Platform
