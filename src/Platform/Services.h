#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/CommandRunner.h"
#include "Platform/EventPoster.h"
#include "Platform/Pasteboard.h"
#include "Platform/Pointer.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/ProcessProbe.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <memory>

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
    // Synthetic input, the general pasteboard and the mouse pointer: null on a machine without a
    // window server to post to (the real one here); the simulated desktop provides them.
    std::shared_ptr<EventPoster> eventPoster{};
    std::shared_ptr<Pasteboard> pasteboard{};
    std::shared_ptr<Pointer> pointer{};
};

} // namespace kestrio::Platform
