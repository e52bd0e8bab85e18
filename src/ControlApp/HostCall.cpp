#include "ControlApp/HostCall.h"

namespace kestrio {

namespace {

// One call's outcome, settled once: the first result wins, every later one finds nothing to do. Only
// the main thread touches it, so it needs no lock.
class HostCallSettler {
public:
    explicit HostCallSettler(std::function<void(HostCallResult)> completion)
        : completion_(std::move(completion)) {}

    void hold(std::unique_ptr<HostConnection> connection) { connection_ = std::move(connection); }

    void settle(HostCallResult result) {
        if (connection_) {
            connection_->invalidate();
            connection_.reset();
        }
        auto completion = std::move(completion_);
        completion_ = nullptr;
        if (completion) {
            completion(std::move(result));
        }
    }

private:
    std::unique_ptr<HostConnection> connection_;
    std::function<void(HostCallResult)> completion_;
};

} // namespace

std::string HostCallError::failureText() const {
    return kind == Kind::timedOut ? std::string(noResponse) : description;
}

void callHost(HostConnector& connector, MainExecutor& mainThread, double timeout, HostCallStart start,
              std::function<void(HostCallResult)> completion) {
    auto settler = std::make_shared<HostCallSettler>(std::move(completion));
    auto connected = connector.connect();
    if (auto* failure = std::get_if<std::string>(&connected)) {
        // A connection that cannot be made fails as one that broke: on a later main-thread task.
        mainThread.post([settler, description = std::move(*failure)] {
            settler->settle(HostCallError::transport(description));
        });
        return;
    }
    auto& connection = std::get<std::unique_ptr<HostConnection>>(connected);
    // The settler holds the connection, and the connection holds the handlers: they hold the settler
    // weakly, and the timeout task alone keeps it until it has settled.
    const std::weak_ptr<HostCallSettler> weak = settler;
    const auto host = connection->hostProxy([weak, &mainThread](const std::string& description) {
        mainThread.post([weak, description] {
            if (const auto live = weak.lock()) {
                live->settle(HostCallError::transport(description));
            }
        });
    });
    settler->hold(std::move(connection));
    if (!host) {
        settler->settle(HostCallError::transport(std::string(HostCallError::noProxy)));
        return;
    }
    mainThread.postAfter(timeout, [settler] { settler->settle(HostCallError::timedOut()); });
    start(*host, [weak, &mainThread](std::string reply) {
        mainThread.post([weak, reply = std::move(reply)] {
            if (const auto live = weak.lock()) {
                live->settle(reply);
            }
        });
    });
}

} // namespace kestrio
