// A direct peer of the host agent for the memory benchmarks. Laid out where its bundle's control app
// would be, it connects to the host of that bundle as the control app does. For each size it reads
// from its input (one number a line) it sends one request of about that many bytes, a ping padded out,
// and writes the length of the answer (0 when the call failed) once it has it. It ends with its input.

#include "HostProtocol/BundleLayout.h"
#include "HostProtocol/MCPProtocol.h"
#include "HostProtocol/PeerRequirement.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/UnixSocketIpc.h"
#include "Support/PaddedPing.h"

#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <variant>

int main() {
    using namespace kestrio;
    std::signal(SIGPIPE, SIG_IGN);

    Platform::PosixProcessEnvironment environment;
    const auto bundle = BundleLayout::bundleOf(environment.executablePath().value_or(""));
    Platform::UnixSocketIpc ipc(Platform::UnixSocketIpc::Folders::fromEnvironment());
    auto reached = ipc.connect(std::string(AppIdentity::machServiceName),
                               PeerRequirement::evaluated(AppIdentity::hostRequirement, bundle), 10);
    if (const auto* failure = std::get_if<Platform::IpcConnectError>(&reached)) {
        std::cerr << "DirectPeer: " << failure->description << "\n";
        return 1;
    }
    const auto connection = std::get<std::shared_ptr<Platform::IpcConnection>>(reached);
    if (!connection->peerExports(MCPProtocol::hostInterfaceName)) {
        std::cerr << "DirectPeer: the service does not offer the host's interface\n";
        return 1;
    }
    connection->resume();

    for (std::size_t bytes = 0; std::cin >> bytes;) {
        auto answered = std::make_shared<std::promise<std::size_t>>();
        const auto host = MCPProtocol::hostProxy(connection->remoteProxy(
            MCPProtocol::hostInterfaceName, [answered](const std::string&) { answered->set_value(0); }));
        host->handle(TestSupport::paddedPing(1, bytes), [answered](std::optional<std::string> answer) {
            answered->set_value(answer ? answer->size() : 0);
        });
        std::cout << answered->get_future().get() << std::endl;
    }
    std::_Exit(0); // the connection's threads may still run
}
