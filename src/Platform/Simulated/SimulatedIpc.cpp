/*
 * Simulates named local IPC in memory. A SimulatedIpcNetwork maps service names to weakly held
 * listeners; listen claims a name and returns a handle that releases it; connect joins a resumed
 * listener through a pair of Pipes. Each MemoryChannel reads one Pipe and writes the other, so two
 * channels built crosswise form one two-way stream. A connection succeeds only when the
 * connector's IpcConnection sees its hello within the timeout.
 */
#include "Platform/Simulated/SimulatedIpc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>

namespace kestrio::Platform {

namespace {

constexpr const char* nobodyListens = "nobody listens under the name";

// One direction of an in-memory stream.
struct Pipe {
    // The mutex guards bytes and closed. changed is signalled on each append and on close.
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    bool closed = false;

    // Closing cannot be undone. Readers wake on it and still drain any remaining bytes before
    // seeing the end.
    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        changed.notify_all();
    }
};

class MemoryChannel final : public IpcChannel {
public:
    MemoryChannel(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out)
        : in_(std::move(in)), out_(std::move(out)) {}
    ~MemoryChannel() override { shutdown(); }

    long read(char* buffer, std::size_t capacity) override {
        std::unique_lock lock(in_->mutex);
        // Blocks until bytes arrive or the pipe is closed, and returns 0 on a closed, empty pipe.
        // A read takes at most capacity bytes and leaves the rest: with 10 pending and capacity 4,
        // it returns 4 and leaves 6.
        in_->changed.wait(lock, [this] { return !in_->bytes.empty() || in_->closed; });
        const std::size_t count = std::min(capacity, in_->bytes.size());
        std::memcpy(buffer, in_->bytes.data(), count);
        in_->bytes.erase(0, count);
        return static_cast<long>(count);
    }

    bool waitReadable(double seconds) override {
        std::unique_lock lock(in_->mutex);
        // Negative timeouts are clamped to zero, which makes the call an immediate check. True
        // means a read will not block, and that includes the end of the stream.
        return in_->changed.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                                     [this] { return !in_->bytes.empty() || in_->closed; });
    }

    bool write(std::string_view bytes) override { return tryWrite(bytes) >= 0; }

    long tryWrite(std::string_view bytes) override {
        {
            std::lock_guard lock(out_->mutex);
            // Writing into a closed pipe returns -1 and appends nothing. Otherwise every byte is
            // taken at once, so the count returned is the full size.
            if (out_->closed) {
                return -1;
            }
            out_->bytes.append(bytes);
        }
        // The notification is sent after the lock is released, so woken readers do not have to
        // wait for it.
        out_->changed.notify_all();
        return static_cast<long>(bytes.size());
    }

    // Closes both directions, so the peer's reads end and its writes fail. The destructor calls
    // this too.
    void shutdown() override {
        in_->close();
        out_->close();
    }

private:
    std::shared_ptr<Pipe> in_;
    std::shared_ptr<Pipe> out_;
};

} // namespace

// A name listened under, with what the connecting side needs of it.
class SimulatedIpcListener {
public:
    SimulatedIpcListener(IpcPeer owner, IpcPeerRequirement requirement,
                         std::shared_ptr<IpcListenerDelegate> delegate)
        : owner(std::move(owner)), requirement(std::move(requirement)), delegate(std::move(delegate)) {}

    const IpcPeer owner;
    const IpcPeerRequirement requirement;
    const std::shared_ptr<IpcListenerDelegate> delegate;
    // A claimed name stays hidden from connect until resume sets this.
    std::atomic<bool> resumed{false};
};

namespace {

class ListenerHandle final : public IpcListener {
public:
    ListenerHandle(std::shared_ptr<SimulatedIpcNetwork> network, std::string name,
                   std::shared_ptr<SimulatedIpcListener> listener)
        : network_(std::move(network)), name_(std::move(name)), listener_(std::move(listener)) {}
    ~ListenerHandle() override { invalidate(); }

    void resume() override { listener_->resumed = true; }
    // Releases the name only if this listener still holds it. A second invalidate, such as the
    // destructor's after an explicit call, therefore leaves a newer listener under the same name
    // alone.
    void invalidate() override { network_->release(name_, listener_.get()); }
    // Nothing takes a name from the simulated network but its listener.
    void reclaimName() override {}

private:
    std::shared_ptr<SimulatedIpcNetwork> network_;
    const std::string name_;
    std::shared_ptr<SimulatedIpcListener> listener_;
};

} // namespace

std::shared_ptr<SimulatedIpcListener> SimulatedIpcNetwork::listener(const std::string& serviceName) const {
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(serviceName);
    if (found == listeners_.end()) {
        return nullptr;
    }
    auto listener = found->second.lock();
    // A listener whose handle is gone has an expired pointer, and a listener not yet resumed is
    // hidden. Both read as no listener.
    return listener && listener->resumed ? listener : nullptr;
}

bool SimulatedIpcNetwork::claim(const std::string& serviceName,
                                const std::shared_ptr<SimulatedIpcListener>& listener) {
    std::lock_guard lock(mutex_);
    std::weak_ptr<SimulatedIpcListener>& slot = listeners_[serviceName];
    // A slot whose listener has expired is reused, and only a live holder refuses the claim.
    // operator[] creates the slot on first use.
    if (slot.lock()) {
        return false;
    }
    slot = listener;
    return true;
}

void SimulatedIpcNetwork::release(const std::string& serviceName, const SimulatedIpcListener* listener) {
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(serviceName);
    // The entry is erased only when it still points at this listener. An expired entry locks to
    // null, which never equals the caller, so it stays.
    if (found != listeners_.end() && found->second.lock().get() == listener) {
        listeners_.erase(found);
    }
}

SimulatedIpc::SimulatedIpc(std::shared_ptr<SimulatedIpcNetwork> network, IpcPeer self)
    : network_(std::move(network)), self_(std::move(self)) {}

std::variant<std::unique_ptr<IpcListener>, IpcListenError>
SimulatedIpc::listen(const std::string& serviceName, IpcPeerRequirement requirement,
                     std::shared_ptr<IpcListenerDelegate> delegate) {
    // The listener records this process as its owner, so connecting peers can be checked against
    // it.
    auto listener =
        std::make_shared<SimulatedIpcListener>(self_, std::move(requirement), std::move(delegate));
    if (!network_->claim(serviceName, listener)) {
        return IpcListenError{IpcListenError::Kind::alreadyServed,
                              std::string(IpcListenError::servedElsewhere)};
    }
    return std::make_unique<ListenerHandle>(network_, serviceName, std::move(listener));
}

std::variant<std::shared_ptr<IpcConnection>, IpcConnectError>
SimulatedIpc::connect(const std::string& serviceName, const IpcPeerRequirement& requirement,
                      double helloTimeout) {
    using Kind = IpcConnectError::Kind;
    const std::shared_ptr<SimulatedIpcListener> listener = network_->listener(serviceName);
    if (!listener) {
        return IpcConnectError{Kind::noService, nobodyListens};
    }
    // The connector's own requirement is checked against the listener's owner before any pipes are
    // made.
    if (auto refusal = IpcConnectError::refusing(requirement, listener->owner, self_.uid)) {
        return std::move(*refusal);
    }
    auto toListener = std::make_shared<Pipe>();
    auto toConnector = std::make_shared<Pipe>();
    // Our channel reads toConnector and writes toListener; the listener's channel is built the
    // other way round.
    auto ours =
        IpcConnection::make(std::make_unique<MemoryChannel>(toConnector, toListener), listener->owner.pid);
    // The listener closes on a peer that fails its check, before its delegate hears of it.
    if (listener->requirement.admits(self_, listener->owner.uid)) {
        auto theirs =
            IpcConnection::make(std::make_unique<MemoryChannel>(toListener, toConnector), self_.pid);
        if (!listener->delegate->shouldAcceptNewConnection(theirs)) {
            // A declined connection is invalidated at once, and our side learns of it only through
            // the hello wait below.
            theirs->invalidate();
        }
    } else {
        // Closing both pipes ends our stream, so the connector's hello wait sees a closed stream.
        toListener->close();
        toConnector->close();
    }
    if (!ours->awaitHello(helloTimeout)) {
        // A listener that gave its name up as it was reached (a host retiring) is no service.
        if (network_->listener(serviceName) != listener) {
            return IpcConnectError{Kind::noService, nobodyListens};
        }
        return IpcConnectError{Kind::rejected, std::string(IpcConnectError::closedBeforeHello)};
    }
    return ours;
}

} // namespace kestrio::Platform
