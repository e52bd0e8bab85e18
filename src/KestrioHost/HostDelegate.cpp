#include "KestrioHost/HostDelegate.h"

#include "HostKit/FullServer.h"
#include "HostKit/MCPHostService.h"
#include "HostProtocol/MCPProtocol.h"

#include <system_error>

namespace kestrio {

namespace {

constexpr const char* connectTag = "connect";
constexpr const char* disconnectTag = "disconnect";
constexpr const char* retireTag = "retire";
constexpr const char* invalidatedMessage = "client invalidated";
constexpr const char* interruptedMessage = "client interrupted";
constexpr const char* binaryChangedMessage = "binary changed on disk";

} // namespace

HostDelegate::HostDelegate(const HostContext& host, LaunchedBinary binary, std::function<void()> exitProcess)
    : host_(host), binary_(std::move(binary)), exitProcess_(std::move(exitProcess)),
      lastBecameIdleAt_(host.tools().platform.clock->suspendAwareNow()) {}

bool HostDelegate::shouldAcceptNewConnection(const std::shared_ptr<Platform::IpcConnection>& connection) {
    // The new program's clients take no host but theirs: once the file is replaced, the name goes to
    // the new program as soon as one of them comes, not at the next check. A file only touched is
    // still the program they admit: its client is served, and the name goes at the next check.
    if (binaryReplaced()) {
        retire(true);
        return false;
    }
    const std::shared_ptr<DebugLog>& log = host_.services().log;
    log->event(connectTag, "client pid=" + std::to_string(connection->processIdentifier()));
    {
        std::lock_guard lock(mutex_);
        ++liveConnections_;
    }
    connection->setInvalidationHandler([log, delegate = weak_from_this()] {
        log->event(disconnectTag, invalidatedMessage);
        if (const auto self = delegate.lock()) {
            self->connectionEnded();
        }
    });
    connection->setInterruptionHandler([log] { log->event(disconnectTag, interruptedMessage); });
    std::shared_ptr<MCPHostService> service;
    try {
        service = std::make_shared<MCPHostService>(makeFullServer(host_), host_, connection);
    } catch (const std::system_error&) {
        return false; // no thread for its requests: this connection is refused, the others go on
    }
    connection->setExportedObject(MCPProtocol::hostInterface(), MCPProtocol::exportHost(std::move(service)));
    connection->resume();
    return true;
}

void HostDelegate::setRetirementListener(std::shared_ptr<Platform::IpcListener> listener) {
    std::lock_guard lock(mutex_);
    retirementListener_ = std::move(listener);
}

void HostDelegate::retirementTick() {
    retire(binaryChanged());
}

void HostDelegate::retire(bool changed) {
    std::shared_ptr<Platform::IpcListener> listener;
    {
        std::lock_guard lock(mutex_);
        listener = retirementListener_.lock();
    }
    if (!listener) {
        return;
    }
    if (changed) {
        // Another program is installed: the next client starts it under the name, while this one
        // serves the clients it has until the last one leaves.
        listener->invalidate();
    } else {
        listener->reclaimName();
    }
    exitIfRetirable(*listener, changed);
}

void HostDelegate::exitIfRetirable(Platform::IpcListener& listener, bool changed) {
    const std::lock_guard lock(mutex_);
    if (liveConnections_ != 0) {
        return;
    }
    const double idle = host_.tools().platform.clock->suspendAwareNow() - lastBecameIdleAt_;
    if (!changed && idle < idleExitAfter) {
        return;
    }
    // A wrapped tool still running (its client gone) holds the gate: the next check tries again. Once
    // taken, the gate stays taken until the process has ended.
    if (!host_.services().inputGate->tryAcquire()) {
        return;
    }
    host_.services().log->event(retireTag,
                                changed ? std::string(binaryChangedMessage)
                                        : "idle " + std::to_string(static_cast<long long>(idleExitAfter)) +
                                              "s with no clients");
    listener.invalidate();
    exitProcess_();
}

int HostDelegate::liveConnections() const {
    std::lock_guard lock(mutex_);
    return liveConnections_;
}

bool HostDelegate::binaryChanged() const {
    std::lock_guard lock(mutex_);
    return binary_.changed();
}

bool HostDelegate::binaryReplaced() const {
    std::lock_guard lock(mutex_);
    return binary_.replaced();
}

void HostDelegate::connectionEnded() {
    std::lock_guard lock(mutex_);
    if (--liveConnections_ == 0) {
        lastBecameIdleAt_ = host_.tools().platform.clock->suspendAwareNow();
    }
}

} // namespace kestrio
