// kestrio-stdio: serves one MCP server over standard input and output, on the built-in simulated
// desktop. One JSON-RPC line in, one line out (nothing for a line that gets no answer); it ends at the
// end of its input with status 0, or with status 1 when its output went away.

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Transport/LineTransport.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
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
    machine.imageCodec = std::make_shared<Platform::ImageFileCodec>();
    machine.textRecognizer = std::make_shared<Platform::TesseractTextRecognizer>();
    const HostContext host(Platform::simulatedServices(Platform::DemoDesktop::make(machine.clock), machine),
                           {.timers = std::make_shared<Platform::ThreadTimerScheduler>(machine.clock),
                            .giveFreedMemoryBack = Platform::PosixMemory::giveFreedRoomBack});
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
    // What captures free stays at hand for the next one and goes back to the machine once no line has
    // come for a second (HostServices::idleMemoryRelease), from the one heap.
    Platform::PosixMemory::allocateFromOneHeap();
    // A client that goes away must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Buffered standard streams, so the transport takes in at once whatever has arrived.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    return serve() ? 0 : 1;
}
