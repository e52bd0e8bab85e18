#pragma once

#include "Platform/Services.h"

namespace kestrio::Platform {

// The real machine's bundle: its clocks, the process environment, child processes, the process
// probe, signals and the files. It has no window server, workspace or accessibility, which this machine
// does not offer.
Services posixServices();

} // namespace kestrio::Platform
