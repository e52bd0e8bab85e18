// kestrio-stdio: serves one MCP server over standard input and output, on the built-in simulated
// desktop. One JSON-RPC line in, one line out (nothing for a line that gets no answer); it ends at the
// end of its input with status 0, or with status 1 when its output went away.

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Transport/LineTransport.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/KeptLargeBlocks.h"
#include "Platform/Posix/PosixMemory.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/ThreadTimerScheduler.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace kestrio;

// Serves standard input until it ends; whether every answer went out. Every service of the process,
// the text recognizer among them, ends when this returns, before the program's statics do.
bool serve() {
    // The demo desktop on the machine's clock; programs it does not simulate run for real, and
    // screenshots go to the real files as real PNGs, read with the real recognizer.
    Platform::Services machine = Platform::posixServices();
    const auto pictureMemory =
        std::make_shared<Platform::KeptLargeBlocks>(Platform::KeptLargeBlocks::servingBytes);
    machine.pictureMemory = pictureMemory;
    machine.imageCodec = std::make_shared<Platform::ImageFileCodec>(pictureMemory);
    machine.textRecognizer = std::make_shared<Platform::TesseractTextRecognizer>();
    const auto timers = std::make_shared<Platform::ThreadTimerScheduler>(machine.clock);
    const HostContext host(
        Platform::simulatedServices(Platform::DemoDesktop::make(machine.clock), machine),
        {.timers = timers,
         .giveFreedMemoryBack = Platform::PosixMemory::giveFreedRoomBack,
         .idleMemoryRelease = std::make_shared<IdleMemoryRelease>(timers, machine.clock, [pictureMemory] {
             pictureMemory->letGo();
             Platform::PosixMemory::giveFreedRoomBack();
         })});
    MCPServer server = makeFullServer(host);
    IdleMemoryRelease& idleMemoryRelease = *host.services().idleMemoryRelease;
    LineTransport transport(std::cin, std::cout);
    return transport.serve(
        [&](std::string_view line) {
            idleMemoryRelease.started();
            std::optional<std::string> answer = server.handleLine(line);
            idleMemoryRelease.finished();
            return answer;
        },
        MCPServer::parseErrorAnswer());
}

} // namespace

int main() {
    // Large blocks go back to the machine as they are freed, but for the pictures, planes and files of
    // captures and recognitions, which `pictureMemory` keeps at hand until the program is idle
    // (HostServices::idleMemoryRelease).
    Platform::PosixMemory::giveLargeBlocksBack();
    // A client that goes away must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Buffered standard streams, so the transport takes in at once whatever has arrived.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    return serve() ? 0 : 1;
}
