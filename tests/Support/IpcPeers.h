#pragma once

#include "Platform/Ipc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// Notes of what other threads did, which a test waits for in real time (briefly: the waits end as soon
// as the notes are there).
class Notes {
public:
    // Notifies under the lock: a waiter that saw the note may destroy the notes at once.
    void add(std::string note) {
        std::lock_guard lock(mutex_);
        notes_.push_back(std::move(note));
        changed_.notify_all();
    }
    // Whether `count` notes were taken within a generous limit (a busy or sanitized machine).
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return notes_.size() >= count; });
    }
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return notes_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> notes_;
};

// An interface of two selectors, "echo:withReply:" (a call) and "note:" (one-way).
inline Platform::IpcInterface echoInterface() {
    return {
        "Echo",
        {{"echo:withReply:", Platform::IpcMessageKind::call}, {"note:", Platform::IpcMessageKind::oneway}}};
}

// Answers "echo:withReply:" with its one argument (refusing any other arguments) and notes every
// message, with whether a connection was current while it ran.
class EchoObject final : public Platform::IpcExportedObject {
public:
    Notes received;
    // When set, calls are kept unanswered (see takeHeld) instead.
    std::atomic<bool> holdReplies{false};

    std::vector<Platform::IpcReply> takeHeld() {
        std::lock_guard lock(mutex_);
        return std::exchange(held_, {});
    }

    bool receive(std::string_view selector, Json::Value arguments, Platform::IpcReply reply) override {
        const bool current = Platform::IpcConnection::current() != nullptr;
        const std::string note =
            std::string(selector) + (current ? " current" : " none") + " " + arguments.dump();
        if (reply && arguments.size() != 1) {
            received.add(note);
            return false;
        }
        if (reply && holdReplies) {
            std::lock_guard lock(mutex_);
            held_.push_back(std::move(reply)); // held before the note, so a test that saw the note finds it
        } else if (reply) {
            reply(arguments[0]);
        }
        received.add(note);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Platform::IpcReply> held_;
};

// Accepts every connection it is asked about: `configure` sets it up, then it is resumed.
class AcceptingDelegate final : public Platform::IpcListenerDelegate {
public:
    using Configure = std::function<void(const std::shared_ptr<Platform::IpcConnection>&)>;

    explicit AcceptingDelegate(Configure configure) : configure_(std::move(configure)) {}

    bool shouldAcceptNewConnection(const std::shared_ptr<Platform::IpcConnection>& connection) override {
        asked.add("asked");
        configure_(connection);
        connection->resume();
        return true;
    }

    Notes asked;

private:
    Configure configure_;
};

// Refuses every connection; one that gives its name up first lets go of its listener as a connection
// arrives, as a host does that retires in that moment.
class RefusingDelegate final : public Platform::IpcListenerDelegate {
public:
    explicit RefusingDelegate(bool givesNameUp) : givesNameUp_(givesNameUp) {}

    void setListener(Platform::IpcListener* listener) { listener_ = listener; }

    bool shouldAcceptNewConnection(const std::shared_ptr<Platform::IpcConnection>&) override {
        if (Platform::IpcListener* listener = listener_; givesNameUp_ && listener != nullptr) {
            listener->invalidate();
        }
        return false;
    }

private:
    const bool givesNameUp_;
    std::atomic<Platform::IpcListener*> listener_{nullptr};
};

} // namespace kestrio::TestSupport
