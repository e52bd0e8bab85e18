// KestrioHost: the host agent. It serves every client that connects under the host's service name
// with a full MCP server of its own, on the built-in simulated desktop over the real machine, prunes old
// screenshots, and ends itself when its executable is replaced or nobody has used it for ten minutes.
// It reads no command line.

#include "HostKit/HostContext.h"
#include "HostProtocol/BundleLayout.h"
#include "HostProtocol/PeerRequirement.h"
#include "KestrioHost/HostAgent.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/KeptLargeBlocks.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixMemory.h"
#include "Platform/Posix/PosixProcessControl.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/ThreadTimerScheduler.h"
#include "Platform/Posix/UnixSocketIpc.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>

int main() {
    using namespace kestrio;

    // Each thread allocates from a heap of its own, and large blocks go back to the machine as they are
    // freed, so that what a busy stretch freed does not stay with the host. The pictures, planes and
    // files of captures and recognitions, made at every call, are kept at hand in `pictureMemory`
    // instead, until the host is idle (HostServices::idleMemoryRelease).
    Platform::PosixMemory::giveLargeBlocksBack();
    // A client that goes away must show as a failed write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Screenshots go to the real files as real PNGs, read back with the real recognizer.
    Platform::Services machine = Platform::posixServices();
    const auto pictureMemory =
        std::make_shared<Platform::KeptLargeBlocks>(Platform::KeptLargeBlocks::servingBytes);
    machine.pictureMemory = pictureMemory;
    machine.imageCodec = std::make_shared<Platform::ImageFileCodec>(pictureMemory);
    machine.textRecognizer = std::make_shared<Platform::TesseractTextRecognizer>();
    const auto desktop = Platform::DemoDesktop::make(machine.clock);
    Platform::Services platform = Platform::simulatedServices(desktop, machine);
    platform.ipc =
        std::make_shared<Platform::UnixSocketIpc>(Platform::UnixSocketIpc::Folders::fromEnvironment());

    const auto files = std::make_shared<Platform::PosixFileSystem>();
    const auto folders = Platform::PosixUserFolders::fromEnvironment(*machine.processEnvironment);
    const std::int64_t processId = Platform::PosixProcessControl().ownPid();
    const auto log = std::make_shared<DebugLog>(
        DebugLog::Options::fromProcessEnvironment(folders, "KestrioHost", processId), files, machine.clock);
    HostServices services;
    services.log = log;
    services.monitor = std::make_shared<DebugMonitor>(machine.clock);
    services.settings = std::make_shared<ActivityConfigStore>(files, folders, log);
    services.inputGate = std::make_shared<GlobalInputGate>();
    services.timers = std::make_shared<Platform::ThreadTimerScheduler>(machine.clock);
    services.giveFreedMemoryBack = Platform::PosixMemory::giveFreedRoomBack;
    services.idleMemoryRelease =
        std::make_shared<IdleMemoryRelease>(services.timers, machine.clock, [pictureMemory] {
            pictureMemory->letGo();
            Platform::PosixMemory::giveFreedRoomBack();
        });
    const HostContext host(platform, std::move(services));

    // Clients are the relay and the control app of this very bundle.
    const auto bundle = BundleLayout::bundleOf(machine.processEnvironment->executablePath().value_or(""));
    HostAgent agent({host, PeerRequirement::evaluated(AppIdentity::callerRequirement, bundle), files,
                     processId,
                     // The RETIRE record is on disk; nothing else is left to do, and no destructor may
                     // run while connections and tools still have threads.
                     [] { std::_Exit(0); }});
    if (const auto failure = agent.start()) {
        std::cerr << "KestrioHost: " << failure->description << "\n";
        return failure->kind == Platform::IpcListenError::Kind::alreadyServed ? 0 : 1;
    }
    // Everything happens on the listener's, the connections' and the timers' threads from here on.
    std::promise<void>().get_future().wait();
}
