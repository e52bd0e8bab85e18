#pragma once

#include "Platform/Services.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// The platform bundle backed by the desktop, over the machine's own pieces: the desktop answers for the
// clock, windows, apps, accessibility, processes, screen capture and the programs it simulates; the
// process environment, every program it does not simulate, the files (simulator screenshots are written
// there too), the image codec and text recognition come from `machine`. Without them (a test's desktop,
// a fuzzer's) nothing real runs: such a program fails to launch. Every bundle of one desktop shares its
// accessibility, pasteboard and process control; the services keep the desktop alive.
Services simulatedServices(const std::shared_ptr<SimulatedDesktop>& desktop, const Services& machine = {});

} // namespace kestrio::Platform
