/*
 * Tests LineTransport, which reads newline-ended lines from an input stream, hands each to a
 * handler and writes any answer followed by a newline. For a line longer than maxLineBytes it
 * writes the refusal text instead of calling the handler. serve reports whether the input ended
 * normally. Inputs come either from strings or from TrickleBuffer, a stream buffer that gives out
 * a few bytes per refill, to check that split lines are joined, answers are written before more
 * input is asked for, and a failed write stops the loop.
 */
#include "KestrioMCPCore/Transport/LineTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>

namespace kestrio {
namespace {

constexpr std::string_view refusal = "too long";
// The tests below show it is 16777216 bytes.
constexpr std::size_t limit = LineTransport::maxLineBytes;

// `count` bytes of "x", then `rest`.
std::string xs(std::size_t count, std::string_view rest = {}) {
    std::string bytes(count, 'x');
    bytes.append(rest);
    return bytes;
}

// Hands out its bytes a few at a time, as a pipe does, so lines arrive split across reads; `onRead`
// runs whenever the reader asks for more.
class TrickleBuffer final : public std::streambuf {
public:
    // piece is the most bytes one refill gives out; onRead, if set, runs at the start of every
    // refill.
    TrickleBuffer(std::string bytes, std::size_t piece, std::function<void()> onRead = {})
        : bytes_(std::move(bytes)), piece_(piece), onRead_(std::move(onRead)) {}

    std::size_t reads() const { return reads_; }

protected:
    // onRead runs before the end-of-data check, so it also sees the output at the final refill
    // that ends the stream. The get area points straight into bytes_, so bytes_ must not change
    // while reading. reads_ counts only refills that gave bytes: 27 bytes in pieces of 7 take 4
    // reads.
    int_type underflow() override {
        if (onRead_) {
            onRead_();
        }
        if (next_ >= bytes_.size()) {
            return traits_type::eof();
        }
        const std::size_t count = std::min(piece_, bytes_.size() - next_);
        char* start = bytes_.data() + next_;
        setg(start, start, start + count);
        next_ += count;
        ++reads_;
        return traits_type::to_int_type(*start);
    }

private:
    std::string bytes_;
    std::size_t piece_;
    std::function<void()> onRead_;
    std::size_t next_ = 0;
    std::size_t reads_ = 0;
};

// Serves `input` with a handler that records each line and answers its length, or nothing for "quiet".
struct Served {
    std::vector<std::size_t> lineSizes;
    std::string output;
    bool ended = false;
};

Served serve(std::istream& input) {
    Served served;
    std::ostringstream output;
    LineTransport transport(input, output);
    // Lines longer than the limit never reach this handler; the transport writes the refusal
    // itself.
    served.ended = transport.serve(
        [&served](std::string_view line) -> std::optional<std::string> {
            served.lineSizes.push_back(line.size());
            if (line == "quiet") {
                return std::nullopt;
            }
            return std::to_string(line.size());
        },
        refusal);
    served.output = output.str();
    return served;
}

Served serve(std::string bytes) {
    std::istringstream input(std::move(bytes));
    return serve(input);
}

TEST(LineTransport, ALineOverTheLimitIsRefusedOnceAndTheNextLineServed) {
    // The first overlong line is refused once and "next" (4 bytes) is served; the trailing
    // overlong line, which has no newline, is refused too.
    const Served served = serve(xs(limit + 1, "\nnext\n") + xs(limit + 1));
    EXPECT_EQ(served.lineSizes, std::vector<std::size_t>{4});
    EXPECT_EQ(served.output, "too long\n4\ntoo long\n");
    EXPECT_TRUE(served.ended);
}

TEST(LineTransport, ALineOfExactlyTheLimitIsServed) {
    const Served served = serve(xs(limit, "\n") + xs(limit));
    EXPECT_EQ(served.lineSizes, (std::vector<std::size_t>{limit, limit}));
    // Each answer is the line's length, so a line of exactly the limit is answered "16777216".
    EXPECT_EQ(served.output, "16777216\n16777216\n");
}

TEST(LineTransport, LinesSplitAcrossReadsAreJoined) {
    const std::string bytes = "first line\nquiet\n\nlast one\n";
    for (const std::size_t piece : {1u, 3u, 7u}) {
        TrickleBuffer buffer(bytes, piece);
        std::istream input(&buffer);
        const Served served = serve(input);
        // A ceiling division: every piece is fetched exactly once.
        EXPECT_EQ(buffer.reads(), (bytes.size() + piece - 1) / piece);
        EXPECT_EQ(served.lineSizes, (std::vector<std::size_t>{10, 5, 0, 8})) << piece;
        EXPECT_EQ(served.output, "10\n0\n8\n") << piece;
    }
    // An overlong line spread over many reads is refused once, the refusal sent as soon as it is known.
    TrickleBuffer buffer(xs(limit + 5, "\nok\n"), 1 << 20);
    std::istream input(&buffer);
    // With 1 MiB pieces the overlong line spans 17 reads, yet "too long" appears once, before the
    // answer to "ok".
    EXPECT_EQ(serve(input).output, "too long\n2\n");
}

TEST(LineTransport, AnswersALineBeforeAskingForMoreBytes) {
    // A client waits for the answer before it writes its next line.
    std::ostringstream output;
    std::vector<std::string> writtenAtEachRead;
    TrickleBuffer buffer("one\ntwo\n", 4, [&] { writtenAtEachRead.push_back(output.str()); });
    std::istream input(&buffer);
    LineTransport transport(input, output);
    transport.serve([](std::string_view line) { return std::optional<std::string>(line); }, refusal);
    // Three refills: before the first nothing has been written, before the second "one" has been
    // answered, and before the end-of-data refill "two" has been answered.
    EXPECT_EQ(writtenAtEachRead, (std::vector<std::string>{"", "one\n", "one\ntwo\n"}));
}

TEST(LineTransport, TheInputMayEndWithoutANewline) {
    struct Case {
        std::string input;
        std::vector<std::size_t> lineSizes;
        std::string output;
    };
    // A final line without a newline is still served, empty input calls nothing, and a lone "\n"
    // is one empty line.
    const Case cases[] = {
        {"", {}, ""},          {"abc", {3}, "3\n"}, {"abc\nde", {3, 2}, "3\n2\n"},
        {"abc\n", {3}, "3\n"}, {"\n", {0}, "0\n"},  {xs(limit + 1), {}, "too long\n"},
    };
    for (const Case& c : cases) {
        const Served served = serve(c.input);
        EXPECT_EQ(served.lineSizes, c.lineSizes) << c.input.size();
        EXPECT_EQ(served.output, c.output) << c.input.size();
        EXPECT_TRUE(served.ended);
    }
}

TEST(LineTransport, StopsWhenAnAnswerCannotBeWritten) {
    std::istringstream input("one\ntwo\n");
    std::ostringstream output;
    // With badbit set every write fails, so serve stops after the first answer and returns false;
    // the handler never sees "two".
    output.setstate(std::ios::badbit);
    int calls = 0;
    LineTransport transport(input, output);
    EXPECT_FALSE(transport.serve(
        [&calls](std::string_view) {
            ++calls;
            return std::optional<std::string>("answer");
        },
        refusal));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kestrio
