#include "KestrioRelay/RelaySession.h"

#include "KestrioMCPCore/Server/JSONRPC.h"

namespace kestrio {

RelaySession::RelaySession(Forward forward, Write write)
    : forward_(std::move(forward)), write_(std::move(write)) {}

void RelaySession::submit(std::string line) {
    const std::uint64_t sequence = open(line);
    forward_(
        std::move(line),
        [this, sequence](std::optional<std::string> answer) { complete(sequence, std::move(answer)); },
        [this, sequence](const std::string& description) { fail(sequence, description); });
}

void RelaySession::answerInTurn(std::string answer) {
    complete(open(std::string()), std::move(answer));
}

void RelaySession::waitForAnswers() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return slots_.empty() || !writing_; });
}

void RelaySession::stopWriting() {
    std::lock_guard lock(mutex_);
    writing_ = false;
    drained_.notify_all();
}

bool RelaySession::outputFailed() const {
    std::lock_guard lock(mutex_);
    return outputFailed_;
}

std::optional<std::string> RelaySession::unreachableAnswer(std::string_view line,
                                                           std::string_view description) {
    const std::optional<JSONRPCRequest> request = JSONRPC::parse(line);
    if (!request || request->isNotification()) {
        return std::nullopt;
    }
    return JSONRPC::errorData(request->id, unreachableCode,
                              std::string(unreachablePrefix) + std::string(description));
}

std::uint64_t RelaySession::open(std::string line) {
    std::lock_guard lock(mutex_);
    slots_.push_back(Slot{std::move(line), false, std::nullopt});
    return firstSequence_ + slots_.size() - 1;
}

void RelaySession::complete(std::uint64_t sequence, std::optional<std::string> answer) {
    std::lock_guard lock(mutex_);
    if (sequence < firstSequence_ || sequence - firstSequence_ >= slots_.size()) {
        return;
    }
    Slot& slot = slots_[sequence - firstSequence_];
    slot.done = true;
    slot.answer = std::move(answer);
    std::string().swap(slot.line);
    writeReadyLocked();
}

void RelaySession::fail(std::uint64_t sequence, const std::string& description) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(mutex_);
        if (sequence < firstSequence_ || sequence - firstSequence_ >= slots_.size()) {
            return;
        }
        answer = unreachableAnswer(slots_[sequence - firstSequence_].line, description);
    }
    complete(sequence, std::move(answer));
}

void RelaySession::writeReadyLocked() {
    while (!slots_.empty() && slots_.front().done) {
        if (writing_ && !outputFailed_ && slots_.front().answer && !write_(*slots_.front().answer)) {
            outputFailed_ = true;
        }
        slots_.pop_front();
        ++firstSequence_;
    }
    if (slots_.empty()) {
        drained_.notify_all();
    }
}

} // namespace kestrio
