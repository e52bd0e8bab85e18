#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// The relay between an MCP client's lines and the host: each line goes to the host as it is read, and
// the answers go out in the order of the lines, whatever order they come back in. A line the host
// could not answer (the connection failed before its answer) is answered here with a JSON-RPC error
// (-32603, "host unreachable: …") when it is a request with an id, and not at all otherwise.
//
// Threads: lines are submitted from one thread; answers arrive on any. Writes happen one at a time,
// under the session's lock.
class RelaySession {
public:
    using Answered = std::function<void(std::optional<std::string> answer)>;
    using Failed = std::function<void(const std::string& description)>;
    // Passes one line to the host; exactly one of the two callbacks runs once, on any thread.
    using Forward = std::function<void(std::string line, Answered answered, Failed failed)>;
    // Writes one answer as a line and flushes it; false when the output has gone.
    using Write = std::function<bool(std::string_view answer)>;

    static constexpr int unreachableCode = -32603;
    static constexpr std::string_view unreachablePrefix = "host unreachable: ";

    RelaySession(Forward forward, Write write);
    RelaySession(const RelaySession&) = delete;
    RelaySession& operator=(const RelaySession&) = delete;

    void submit(std::string line);
    // An answer of the relay's own, written in its turn among the host's.
    void answerInTurn(std::string answer);
    // Waits until every line submitted so far is answered (or left unanswered), or writing has stopped.
    void waitForAnswers();
    // Nothing more is written once this returns: the process is about to end.
    void stopWriting();
    bool outputFailed() const;

    // What the relay answers for a line the host could not answer.
    static std::optional<std::string> unreachableAnswer(std::string_view line, std::string_view description);

private:
    struct Slot {
        std::string line; // kept until answered, for an answer of our own
        bool done = false;
        std::optional<std::string> answer;
    };

    std::uint64_t open(std::string line);
    void complete(std::uint64_t sequence, std::optional<std::string> answer);
    void fail(std::uint64_t sequence, const std::string& description);
    void writeReadyLocked();

    const Forward forward_;
    const Write write_;
    mutable std::mutex mutex_;
    std::condition_variable drained_;
    std::deque<Slot> slots_;
    std::uint64_t firstSequence_ = 0; // the sequence number of slots_.front()
    bool writing_ = true;
    bool outputFailed_ = false;
};

} // namespace kestrio
