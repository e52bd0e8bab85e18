// KestrioRelay: the command an MCP client starts as its server. It passes each JSON-RPC line of its
// standard input to the host agent and writes the answers to its standard output, in the order of the
// lines. It ends with status 0 once its input has ended and every line is answered, and with status 1
// when the host goes away (answering first every request still waiting with an error) or when its
// output went away (reading no further line: nobody would see what the host did for it). When the host
// cannot be reached at all, every request it reads is answered with that error, so the client learns
// why, and it ends with status 1 once its input has ended.

#include "HostProtocol/AgentRegistration.h"
#include "HostProtocol/BundleLayout.h"
#include "HostProtocol/MCPProtocol.h"
#include "HostProtocol/PeerRequirement.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Transport/LineTransport.h"
#include "KestrioRelay/HostReach.h"
#include "KestrioRelay/RelaySession.h"
#include "Platform/IpcConnection.h"
#include "Platform/IpcFrame.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixDetachedLauncher.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixMemory.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/PosixStandardOutput.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/SystemClock.h"
#include "Platform/Posix/UnixSocketIpc.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <variant>

namespace {

using kestrio::LineTransport;
using kestrio::Platform::IpcFrame::maxPayloadBytes;
namespace StandardOutput = kestrio::Platform::PosixStandardOutput;

constexpr const char* noHostInterface = "the service does not offer the host's interface";

// Every line the relay takes, and every answer the host makes, travels in one frame. Escaped into a
// frame, a line grows at most six times (a control byte as "\u00XX"). An answer holds at most its
// whole line and a command's whole output, which the tool's text, the answer and the frame each escape
// again: at most eight times for a byte of the line (a "/"), nine for a byte of output (a control
// byte). 1 MiB is left for the envelopes.
constexpr std::size_t envelopeBytes = 1u << 20;
static_assert(6 * LineTransport::maxLineBytes + envelopeBytes <= maxPayloadBytes);
static_assert(8 * LineTransport::maxLineBytes +
                  9 * kestrio::Platform::PosixCommandRunner::defaultOutputLimit + envelopeBytes <=
              maxPayloadBytes);

// Ends the process at once: no destructor runs while the connection's threads may still run.
[[noreturn]] void end(int status) {
    std::cout.flush();
    std::_Exit(status);
}

bool writeLine(std::string_view answer) {
    std::cout.write(answer.data(), static_cast<std::streamsize>(answer.size()));
    std::cout.put('\n');
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

// Submits every line of standard input to `session` until the input ends, then waits for the answers;
// stops reading as soon as the output has gone. Whether every answer went out.
bool relayInput(kestrio::RelaySession& session) {
    LineTransport transport(std::cin, std::cout);
    const bool ended = transport.read(
        {[&](std::string line) { return StandardOutput::hasReader() && session.submit(std::move(line)); },
         [&] {
             return StandardOutput::hasReader() &&
                    session.answerInTurn(kestrio::MCPServer::parseErrorAnswer());
         }});
    if (ended) {
        session.waitForAnswers();
    }
    session.stopWriting();
    return ended && !session.outputFailed();
}

// Without a host, each line fails at once with why the host could not be reached.
[[noreturn]] void answerUnreachable(const std::string& description) {
    using kestrio::RelaySession;
    std::cerr << "KestrioRelay: " << RelaySession::unreachablePrefix << description << "\n";
    RelaySession session([description](std::string, RelaySession::Answered,
                                       RelaySession::Failed failed) { failed(description); },
                         writeLine);
    relayInput(session);
    end(1);
}

} // namespace

int main() {
    using namespace kestrio;

    std::signal(SIGPIPE, SIG_IGN);
    Platform::PosixMemory::giveLargeBlocksBack();
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    Platform::PosixProcessEnvironment environment;
    const auto bundle = BundleLayout::bundleOf(environment.executablePath().value_or(""));
    Platform::UnixSocketIpc ipc(Platform::UnixSocketIpc::Folders::fromEnvironment());
    Platform::PosixFileSystem files;
    const auto folders = Platform::PosixUserFolders::fromEnvironment(environment);
    Platform::PosixDetachedLauncher launcher;
    Platform::SystemClock clock;
    auto reached = HostReach::reach(
        {ipc, PeerRequirement::evaluated(AppIdentity::hostRequirement, bundle),
         bundle ? BundleLayout::programOf(*bundle, AppIdentity::hostBundleID) : std::nullopt,
         bundle ? BundleLayout::programOf(*bundle, AppIdentity::appBundleID) : std::nullopt,
         [&] { return AgentRegistration::registeredProgram(files, folders); }, launcher, clock});
    if (const auto* failure = std::get_if<Platform::IpcConnectError>(&reached)) {
        answerUnreachable(failure->description);
    }
    const auto connection = std::get<std::shared_ptr<Platform::IpcConnection>>(reached);
    if (!connection->peerExports(MCPProtocol::hostInterfaceName)) {
        answerUnreachable(noHostInterface);
    }

    // Lines that lost their host are answered before the connection's end is reported, so the input may
    // end, and every answer go out, first: the status must not wait for that report.
    std::atomic<bool> hostWentAway = false;
    RelaySession session(
        [connection, &hostWentAway](std::string line, RelaySession::Answered answered,
                                    RelaySession::Failed failed) {
            const auto lost = [&hostWentAway, failed = std::move(failed)](const std::string& description) {
                if (description == Platform::IpcConnection::invalidatedDescription) {
                    hostWentAway = true;
                }
                failed(description);
            };
            MCPProtocol::hostProxy(connection->remoteProxy(MCPProtocol::hostInterfaceName, lost))
                ->handle(std::move(line), std::move(answered));
        },
        writeLine);
    // By the time the connection's end is reported, every line waiting for the host has its answer:
    // those answers go out before the end.
    connection->setInvalidationHandler([&session] {
        session.waitForAnswers();
        session.stopWriting();
        end(1);
    });
    connection->resume();

    const bool relayed = relayInput(session);
    end(relayed && !hostWentAway ? 0 : 1);
}
