/*
 * Keeps answers in line order. open reserves a slot at the back of slots_ for each line, within
 * the in-flight bound. complete or fail fills that slot from whichever thread the answer comes on.
 * The writer thread, started last in the constructor, pops finished slots from the front and
 * writes them. A slot's sequence is firstSequence_ plus its index, so callbacks for slots already
 * written are ignored. One mutex guards every field, and one condition variable wakes all waiters
 * on any change. write_ runs with the mutex released, marked by writingNow_.
 */
#include "KestrioRelay/RelaySession.h"

#include "KestrioMCPCore/Server/JSONRPC.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "Platform/IpcConnection.h"

namespace kestrio {

RelaySession::RelaySession(Forward forward, Write write)
    : forward_(std::move(forward)), write_(std::move(write)), writer_([this] { writeAnswers(); }) {}

// stopWriting makes the writer drop what is ready and return; the join then keeps the thread from
// outliving the fields it uses.
RelaySession::~RelaySession() {
    stopWriting();
    writer_.join();
}

bool RelaySession::submit(std::string line) {
    const std::optional<std::uint64_t> sequence = open(line);
    if (!sequence) {
        return false;
    }
    // The callbacks capture only this and the sequence. awaitAnswerRoom runs after complete, so
    // the answer is stored before the host's reader thread is held up.
    forward_(
        std::move(line),
        [this, sequence = *sequence](std::optional<std::string> answer) {
            complete(sequence, std::move(answer));
            awaitAnswerRoom();
        },
        [this, sequence = *sequence](const std::string& description) { fail(sequence, description); });
    return true;
}

bool RelaySession::answerInTurn(std::string answer) {
    // An empty line reserves a slot at no line-byte cost and is completed at once, so the writer
    // puts it out after every earlier answer.
    const std::optional<std::uint64_t> sequence = open(std::string());
    if (!sequence) {
        return false;
    }
    complete(*sequence, std::move(answer));
    return true;
}

void RelaySession::waitForAnswers() {
    std::unique_lock lock(mutex_);
    // last is one past the newest slot: with firstSequence_ 7 and 3 slots it is 10, reached after
    // the writer's third pop.
    const std::uint64_t last = firstSequence_ + slots_.size();
    changed_.wait(lock, [&] { return firstSequence_ >= last || !writingLocked(); });
}

void RelaySession::stopWriting() {
    std::unique_lock lock(mutex_);
    writing_ = false;
    changed_.notify_all();
    // Waits out a write under way; later answers are dropped because writingLocked is now false.
    changed_.wait(lock, [this] { return !writingNow_; });
}

bool RelaySession::outputFailed() const {
    std::lock_guard lock(mutex_);
    return outputFailed_;
}

std::optional<std::string> RelaySession::failureAnswer(std::string_view line, std::string_view description) {
    // Read as the host reads it: a line that holds no request is answered as the host answers it.
    MCPServer::ReadLine reading = MCPServer::read(line);
    const auto* request = std::get_if<JSONRPCRequest>(&reading);
    if (request == nullptr) {
        return std::get<std::optional<std::string>>(std::move(reading));
    }
    if (request->isNotification()) {
        return std::nullopt;
    }
    // A message too large for the connection is no fault of the host's.
    std::string message;
    if (description == Platform::IpcConnection::callTooLargeDescription) {
        message = lineTooLarge;
    } else if (description == Platform::IpcConnection::replyTooLargeDescription) {
        message = answerTooLarge;
    } else {
        message = std::string(unreachablePrefix) + std::string(description);
    }
    return JSONRPC::errorData(request->id, failureCode, message);
}

std::optional<std::uint64_t> RelaySession::open(std::string line) {
    std::unique_lock lock(mutex_);
    // The bound is checked before the line is added, so one line may carry the total past it: with
    // 4 MiB minus one byte in flight, a 16 MiB line still passes.
    changed_.wait(lock, [this] {
        return (lineBytes_ + answerBytes_ < maxInFlightBytes && slots_.size() < maxInFlightLines) ||
               !writingLocked();
    });
    if (!writingLocked()) {
        return std::nullopt;
    }
    lineBytes_ += line.size();
    slots_.push_back(Slot{std::move(line), false, std::nullopt});
    // Sequence numbers only grow, so a number is never reused for another line.
    return firstSequence_ + slots_.size() - 1;
}

void RelaySession::complete(std::uint64_t sequence, std::optional<std::string> answer) {
    std::lock_guard lock(mutex_);
    // A sequence below firstSequence_ has already been written, and one past the deque was never
    // opened; either is ignored.
    if (sequence < firstSequence_ || sequence - firstSequence_ >= slots_.size()) {
        return;
    }
    Slot& slot = slots_[sequence - firstSequence_];
    // The bytes move from the line count to the answer count, with no answer counting zero; the
    // swap frees the line's storage at once.
    lineBytes_ -= slot.line.size();
    answerBytes_ += answer ? answer->size() : 0;
    slot.done = true;
    slot.answer = std::move(answer);
    std::string().swap(slot.line);
    changed_.notify_all();
}

void RelaySession::awaitAnswerRoom() {
    std::unique_lock lock(mutex_);
    // Only while the writer can go on: the answer it needs next may come only through this thread.
    changed_.wait(lock, [this] {
        // Waiting while the front slot is still unanswered could deadlock, since that answer may
        // need this very thread.
        return answerBytes_ < maxInFlightBytes || slots_.empty() || !slots_.front().done || !writingLocked();
    });
}

void RelaySession::fail(std::uint64_t sequence, const std::string& description) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(mutex_);
        if (sequence < firstSequence_ || sequence - firstSequence_ >= slots_.size()) {
            return;
        }
        // The line lives in the slot, so it is read under the lock; complete then relocks and
        // checks the sequence itself.
        answer = failureAnswer(slots_[sequence - firstSequence_].line, description);
    }
    complete(sequence, std::move(answer));
}

bool RelaySession::writingLocked() const {
    return writing_ && !outputFailed_;
}

// The writer thread: answers in the order of their lines, each as soon as it and all before it are
// there. Once writing has failed or stopped, answers are dropped as they come.
void RelaySession::writeAnswers() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Wakes for a finished front slot or a stop; after a stop, finished slots are still
        // drained.
        changed_.wait(lock, [this] { return (!slots_.empty() && slots_.front().done) || !writing_; });
        if (slots_.empty() || !slots_.front().done) {
            return; // writing has stopped, with nothing ready
        }
        std::optional<std::string> answer = std::move(slots_.front().answer);
        // A slot without an answer, such as a notification, is popped unwritten. After a failure
        // or stop, answers are popped but dropped, so waiters still see progress.
        if (answer && writingLocked()) {
            writingNow_ = true;
            // Unlocked so that a slow output does not hold up submitters or the threads that bring
            // answers.
            lock.unlock();
            const bool written = write_(*answer);
            lock.lock();
            writingNow_ = false;
            // A failed write stays failed; open and waitForAnswers stop waiting once it is set.
            outputFailed_ = outputFailed_ || !written;
        }
        answerBytes_ -= answer ? answer->size() : 0;
        slots_.pop_front();
        ++firstSequence_;
        changed_.notify_all();
    }
}

} // namespace kestrio
