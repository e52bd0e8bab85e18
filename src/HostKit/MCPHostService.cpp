/*
 * Serves one IPC connection. handle runs each MCP request line through this connection's server,
 * either on the calling thread when the request queue is idle or on the queue, and replies with
 * the answer after repairing its UTF-8. The other methods answer the host's status and settings
 * calls from the process-wide HostServices. Queued requests are counted in bytes and in number
 * under waitingMutex_, and handle blocks the reading thread until both totals fall within the
 * bound. Each request is bracketed by started and finished on the idle memory release.
 */
#include "HostKit/MCPHostService.h"

#include "HostProtocol/MCPProtocol.h"
#include "Text/Text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace kestrio {

namespace {

constexpr std::string_view permissionsFallback = R"({"accessibility":false,"screenRecording":false})";
constexpr const char* bodyLoggingTag = "body_logging";

// A version-4 UUID in upper case, as "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
std::string randomUUID() {
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    // Fills the 16 bytes four at a time, each group from one 32-bit draw, low byte first.
    for (std::size_t index = 0; index < bytes.size(); index += 4) {
        const std::uint32_t random = source();
        for (std::size_t part = 0; part < 4; ++part) {
            bytes[index + part] = static_cast<std::uint8_t>(random >> (8 * part));
        }
    }
    // Sets the version nibble to 4 and the variant's top two bits to 10, as a version-4 UUID
    // requires.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of hex digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        char hex[3];
        // hex has room for two digits and the terminator, and %02X keeps a leading zero, so every
        // byte becomes exactly two upper-case digits.
        std::snprintf(hex, sizeof hex, "%02X", bytes[index]);
        text += hex;
    }
    return text;
}

// The generation of one monitor registration, read by handlers that may run on other threads.
class TokenBox {
public:
    void set(std::int64_t token) {
        std::lock_guard lock(mutex_);
        token_ = token;
    }
    std::int64_t get() const {
        std::lock_guard lock(mutex_);
        return token_;
    }

private:
    mutable std::mutex mutex_;
    std::int64_t token_ = 0;
};

std::string flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

MCPHostService::MCPHostService(MCPServer server, const HostContext& host,
                               std::weak_ptr<Platform::IpcConnection> connection, RequestQueueBound bound)
    : services_(host.services()), environment_(host.tools().platform.processEnvironment),
      connection_(std::move(connection)), sessionId_(randomUUID()), server_(std::move(server)),
      bound_(bound) {}

MCPHostService::~MCPHostService() {
    // The connection's server goes with this object; reporting freed lets the idle release give
    // its room back once the process is quiet.
    services_.idleMemoryRelease->freed();
}

void MCPHostService::handle(std::string line, Reply<std::optional<std::string>> reply) {
    services_.log->request(line);
    const std::size_t lineBytes = line.size();
    const std::shared_ptr<Platform::IpcConnection> connection = connection_.lock();
    // lineBytes is read before the line is moved into respond, which then owns the line and the
    // reply.
    auto respond = [this, lineBytes, line = std::move(line), reply = std::move(reply)] {
        if (const auto current = connection_.lock()) {
            // Waits on the connection's outgoing room before running the request; this is skipped
            // once the connection has gone.
            current->awaitOutgoingRoom();
        }
        services_.idleMemoryRelease->started();
        const std::optional<std::string> response = server_.handleLine(line);
        const std::optional<std::string> text =
            response ? std::optional(Text::repairedUTF8(*response)) : std::nullopt;
        services_.log->response(text);
        if (services_.monitor->isActive()) {
            services_.monitor->emit(sessionId_, server_.clientInfo(), line, text);
        }
        // An answer may be far larger than its request (a batch, or text echoed with every "/" escaped).
        const bool large = lineBytes >= largeMessageBytes || (text && text->size() >= largeMessageBytes);
        // The reply goes out before the give-back, so a large answer is not delayed by it.
        reply(text);
        if (large) {
            services_.giveFreedMemoryBack();
        }
        // finished comes last, so the idle stretch starts only after both the reply and any
        // give-back.
        services_.idleMemoryRelease->finished();
    };
    // With nothing ahead of it, the request runs right here, the connection read meanwhile by its other
    // reader thread: a wake of the queue's thread saved.
    const bool ranHere = connection && requestQueue_.runHereIfIdle([&] {
        connection->continueReadingElsewhere();
        respond();
    });
    if (!ranHere) {
        // A request is counted before it is queued and uncounted as it starts, so the waiting
        // totals cover only requests that have not yet begun.
        queued(lineBytes);
        requestQueue_.async([this, lineBytes, respond = std::move(respond)] {
            started(lineBytes);
            respond();
        });
        // Blocks the caller, which is the connection's reader, until the totals fit within bound_;
        // started wakes it as each queued request begins.
        awaitQueueRoom();
    }
}

void MCPHostService::queued(std::size_t bytes) {
    std::lock_guard lock(waitingMutex_);
    waitingBytes_ += bytes;
    ++waitingRequests_;
}

void MCPHostService::started(std::size_t bytes) {
    std::lock_guard lock(waitingMutex_);
    waitingBytes_ -= bytes;
    --waitingRequests_;
    waitingChanged_.notify_all();
}

void MCPHostService::awaitQueueRoom() {
    std::unique_lock lock(waitingMutex_);
    // Example: with bound_.requests at 1 and two requests waiting, the caller waits until one of
    // them starts. A single request larger than bound_.bytes waits until it starts itself.
    waitingChanged_.wait(
        lock, [this] { return waitingBytes_ <= bound_.bytes && waitingRequests_ <= bound_.requests; });
}

void MCPHostService::permissions(Reply<std::string> reply) {
    const Json::Value status = {{"accessibility", services_.accessibilityTrusted()},
                                {"screenRecording", services_.screenRecordingAllowed()}};
    // If compacting fails, a fixed answer reporting both grants as false is sent instead.
    reply(Json::compact(status).value_or(std::string(permissionsFallback)));
}

void MCPHostService::buildInfo(Reply<std::string> reply) {
    // Without a process environment, the build information fixed at build time is used.
    const BuildInfo build = environment_ ? BuildInfo::current(*environment_) : BuildInfo::fixedAtBuild();
    reply(build.jsonString());
}

void MCPHostService::setDebugMonitoring(bool enabled, Reply<bool> reply) {
    const std::shared_ptr<DebugMonitor>& monitor = services_.monitor;
    const std::shared_ptr<Platform::IpcConnection> connection = enabled ? connection_.lock() : nullptr;
    // Disabling, or enabling after the connection has gone, deactivates the monitor and replies
    // false.
    if (!connection) {
        monitor->deactivate();
        reply(false);
        return;
    }
    // The handlers hold the monitor weakly: it holds the sink, and the sink holds them.
    auto box = std::make_shared<TokenBox>();
    const std::weak_ptr<DebugMonitor> weakMonitor = monitor;
    // The box carries this registration's token to the end handlers, and deactivateIfCurrent ends
    // only that registration, so a later registration survives this one's end.
    const auto endRegistration = [box, weakMonitor] {
        if (const auto current = weakMonitor.lock()) {
            current->deactivateIfCurrent(box->get());
        }
    };
    const auto proxy = connection->remoteProxy(MCPProtocol::debugSinkInterfaceName,
                                               [endRegistration](const std::string&) { endRegistration(); });
    if (!proxy) {
        monitor->deactivate();
        reply(false);
        return;
    }
    // Wraps the connection's existing handler so that it still runs first and the registration
    // ends after it.
    const auto chained = [endRegistration](Platform::IpcConnection::Handler previous) {
        return [previous = std::move(previous), endRegistration] {
            if (previous) {
                previous();
            }
            endRegistration();
        };
    };
    connection->setInvalidationHandler(chained(connection->invalidationHandler()));
    connection->setInterruptionHandler(chained(connection->interruptionHandler()));
    box->set(monitor->activate(MCPProtocol::debugSinkProxy(proxy)));
    reply(true);
}

void MCPHostService::bodyLogging(Reply<std::string> reply) {
    reply(flag(services_.log->logBodiesEnabled()));
}

void MCPHostService::setBodyLogging(bool enabled, Reply<std::string> reply) {
    services_.log->setLogBodies(enabled);
    services_.log->event(bodyLoggingTag, enabled ? "enabled" : "disabled");
    // Replies with the log's setting as read back, not with the value requested.
    reply(flag(services_.log->logBodiesEnabled()));
}

void MCPHostService::activityConfig(Reply<std::string> reply) {
    reply(services_.settings->current().jsonString());
}

void MCPHostService::setActivityConfig(std::string json, Reply<std::string> reply) {
    // The reply is the settings store's result from update, not the JSON that was passed in.
    reply(services_.settings->update(ActivityConfig::decoded(json)).jsonString());
}

} // namespace kestrio
