/*
 * Opens a connection to the host agent through Platform::Ipc and wraps it as a HostConnection. The
 * connector and its wrapper share one atomic flag. The wrapper sets the flag before invalidating
 * the connection, and the invalidation handler calls the caller's onInvalidated only while the
 * flag is unset, so only an end the app did not ask for is reported. A debug sink, when given, is
 * exported on the connection before it is resumed.
 */
#include "ControlApp/IpcHostConnector.h"

#include "HostProtocol/MCPProtocol.h"

#include <atomic>

namespace kestrio {

namespace {

class IpcHostConnection final : public HostConnection {
public:
    IpcHostConnection(std::shared_ptr<Platform::IpcConnection> connection,
                      std::shared_ptr<std::atomic<bool>> ending)
        : connection_(std::move(connection)), ending_(std::move(ending)) {}
    // Destroying the wrapper also ends the connection, as an end that was asked for, so
    // onInvalidated is not called.
    ~IpcHostConnection() override { invalidate(); }

    std::shared_ptr<MCPHostProtocol> hostProxy(ErrorHandler onError) override {
        // A peer that does not export the host interface gets a null proxy.
        if (!connection_->peerExports(MCPProtocol::hostInterfaceName)) {
            return nullptr;
        }
        return MCPProtocol::hostProxy(
            connection_->remoteProxy(MCPProtocol::hostInterfaceName, std::move(onError)));
    }

    void invalidate() override {
        // An end we asked for is not reported as the host going away.
        *ending_ = true;
        connection_->invalidate();
    }

private:
    const std::shared_ptr<Platform::IpcConnection> connection_;
    const std::shared_ptr<std::atomic<bool>> ending_;
};

} // namespace

std::variant<std::unique_ptr<HostConnection>, std::string> IpcHostConnector::connect() {
    return connectExporting(nullptr, nullptr);
}

std::variant<std::unique_ptr<HostConnection>, std::string>
IpcHostConnector::connectExporting(std::shared_ptr<MCPDebugSink> sink, std::function<void()> onInvalidated) {
    // Blocks for up to helloTimeout seconds; a failure's description becomes the string
    // alternative of the result.
    auto outcome = ipc_.connect(serviceName_, hostRequirement_, helloTimeout);
    if (const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome)) {
        return failure->description;
    }
    const auto connection = std::get<std::shared_ptr<Platform::IpcConnection>>(outcome);
    if (sink) {
        connection->setExportedObject(MCPProtocol::debugSinkInterface(),
                                      MCPProtocol::exportDebugSink(std::move(sink)));
    }
    auto ending = std::make_shared<std::atomic<bool>>(false);
    if (onInvalidated) {
        connection->setInvalidationHandler([ending, onInvalidated = std::move(onInvalidated)] {
            if (!*ending) {
                onInvalidated();
            }
        });
    }
    connection->resume();
    return std::make_unique<IpcHostConnection>(connection, std::move(ending));
}

} // namespace kestrio
