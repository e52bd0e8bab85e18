#pragma once

#include "Platform/Accessibility.h"
#include "Platform/AppActivation.h"
#include "Platform/Clock.h"
#include "Platform/CommandRunner.h"
#include "Platform/EventPoster.h"
#include "Platform/FileSystem.h"
#include "Platform/ImageCodec.h"
#include "Platform/Ipc.h"
#include "Platform/Pasteboard.h"
#include "Platform/Pointer.h"
#include "Platform/ProcessControl.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/ProcessProbe.h"
#include "Platform/ScreenCapture.h"
#include "Platform/TextRecognizer.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <cstdint>
#include <memory>
#include <memory_resource>

namespace kestrio::Platform {

// The one bundle of platform facilities a process runs on. A program's main chooses it (the real
// machine's pieces, or the simulated desktop's) and hands it down; a test builds its own. Nothing reads
// a process-wide bundle.
// Every member starts null, so a bundle names only what it provides: Services{.clock = clock}.
struct Services {
    std::shared_ptr<Clock> clock{};
    std::shared_ptr<WindowServer> windowServer{};
    std::shared_ptr<Workspace> workspace{};
    std::shared_ptr<ProcessEnvironment> processEnvironment{};
    std::shared_ptr<CommandRunner> commandRunner{};
    // Null on a machine without an accessibility API (the real one here): only the simulated
    // desktop provides it.
    std::shared_ptr<Accessibility> accessibility{};
    std::shared_ptr<ProcessProbe> processProbe{};
    // Local connections between the system's own processes; null in a process that makes none.
    std::shared_ptr<Ipc> ipc{};
    // Signals to other processes: pidfds on the real machine, the simulated desktop's own processes
    // there (no real signal ever leaves for a simulated pid).
    std::shared_ptr<ProcessControl> processControl{};
    // Which app is in front; only the simulated desktop provides it.
    std::shared_ptr<AppActivation> appActivation{};
    // Screenshots and reading them: the capture service (the simulated desktop's drawing), the image
    // file codec, text recognition and the files screenshots go to. The codec, the recognizer and the
    // file system are the real machine's, chosen by a program's main.
    std::shared_ptr<ScreenCapture> screenCapture{};
    std::shared_ptr<ImageCodec> imageCodec{};
    std::shared_ptr<TextRecognizer> textRecognizer{};
    std::shared_ptr<FileSystem> fileSystem{};
    // Where captured and decoded pictures take their pixels: a program's main may keep their large
    // blocks at hand between calls; null is the default heap.
    std::shared_ptr<std::pmr::memory_resource> pictureMemory{};
    // Synthetic input, the general pasteboard and the mouse pointer: null on a machine without a
    // window server to post to (the real one here); the simulated desktop provides them.
    std::shared_ptr<EventPoster> eventPoster{};
    std::shared_ptr<Pasteboard> pasteboard{};
    std::shared_ptr<Pointer> pointer{};
};

// Whether the process may still run: the probe reaches it, or there is no probe to tell, and an app is
// never taken for gone on a guess. No process has a pid of 0 or below.
inline bool processMayRun(const Services& services, std::int32_t pid) {
    return pid > 0 && (!services.processProbe || services.processProbe->isAlive(pid));
}

} // namespace kestrio::Platform
