#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kestrio {

// The relay between an MCP client's lines and the host: each line goes to the host as it is read, and
// the answers go out in the order of the lines, whatever order they come back in. A line the host
// could not answer (the connection failed before its answer, or the line or its answer was too large
// to pass) is answered here with a JSON-RPC error (-32603) saying what failed when it is a request with
// an id, and not at all otherwise.
//
// What is in flight is bounded: a line waits before it is passed on while the lines still unanswered
// and the answers not yet written come to `maxInFlightBytes` or more, or number `maxInFlightLines`. A
// client that stops reading, or a host that stops taking lines, so stops the reading of the client's
// lines instead of filling queues. The lines already passed on may still bring back far more than that
// (many short requests for long answers), so an answer of the host's that arrives while
// `maxInFlightBytes` or more of answers wait to be written is taken, and then holds up the thread that
// brought it until they come below: the connection's reader, which so stops reading from the host,
// whose own bound then holds the rest. It never waits while the answer to be written next is still
// missing: that one may come only through the same thread.
//
// Threads: lines are submitted from one thread; answers arrive on any, and wait only as above. The
// session's own thread writes them, one at a time.
class RelaySession {
public:
    using Answered = std::function<void(std::optional<std::string> answer)>;
    using Failed = std::function<void(const std::string& description)>;
    // Passes one line to the host; exactly one of the two callbacks runs once, on any thread. `answered`
    // may return only once there is room for more answers, as above.
    using Forward = std::function<void(std::string line, Answered answered, Failed failed)>;
    // Writes one answer as a line and flushes it; false when the output has gone.
    using Write = std::function<bool(std::string_view answer)>;

    // Lines even escaped six times over stay well inside what a connection lets wait before it gives up.
    static constexpr std::size_t maxInFlightBytes = 4u << 20;
    static constexpr std::size_t maxInFlightLines = 4096;
    static constexpr int failureCode = -32603;
    static constexpr std::string_view unreachablePrefix = "host unreachable: ";
    static constexpr std::string_view lineTooLarge = "the line is too large to pass to the host";
    static constexpr std::string_view answerTooLarge = "the host's answer is too large to pass on";

    RelaySession(Forward forward, Write write);
    // Stops writing, as `stopWriting`.
    ~RelaySession();
    RelaySession(const RelaySession&) = delete;
    RelaySession& operator=(const RelaySession&) = delete;

    // Passes the line on once there is room for it; false, passing nothing, once the output has failed
    // or writing has stopped.
    bool submit(std::string line);
    // An answer of the relay's own, written in its turn among the host's; false as `submit`.
    bool answerInTurn(std::string answer);
    // Waits until every line submitted so far has its answer written (or needs none), or writing has
    // failed or stopped.
    void waitForAnswers();
    // Nothing more is written once this returns (a write under way is waited for): the process is about
    // to end.
    void stopWriting();
    bool outputFailed() const;

    // What the relay answers for a line the host did not answer, given why: the failure for a request,
    // the parse error for a line that is none, nothing for a notification or a blank line.
    static std::optional<std::string> failureAnswer(std::string_view line, std::string_view description);

private:
    struct Slot {
        std::string line; // kept until answered, for an answer of our own
        bool done = false;
        std::optional<std::string> answer;
    };

    std::optional<std::uint64_t> open(std::string line);
    void complete(std::uint64_t sequence, std::optional<std::string> answer);
    // Holds up the thread that brought an answer of the host's while too much waits to be written.
    void awaitAnswerRoom();
    void fail(std::uint64_t sequence, const std::string& description);
    bool writingLocked() const;
    void writeAnswers();

    const Forward forward_;
    const Write write_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;
    std::uint64_t firstSequence_ = 0; // the sequence number of slots_.front()
    std::size_t lineBytes_ = 0;       // of the lines unanswered
    std::size_t answerBytes_ = 0;     // of the answers unwritten
    bool writing_ = true;
    bool writingNow_ = false; // the writer thread is inside `write_`
    bool outputFailed_ = false;
    std::thread writer_; // last: it starts once the rest is there
};

} // namespace kestrio
