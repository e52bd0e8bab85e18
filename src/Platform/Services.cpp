/*
 * Keeps one function-local static bundle, filled on first use with the real machine's clock,
 * process environment, command runner and process probe; processServices reads it and
 * installProcessServices replaces it whole, leaving other members null.
 */
#include "Platform/Services.h"

#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/PosixProcessProbe.h"
#include "Platform/Posix/SystemClock.h"

#include <mutex>

namespace kestrio::Platform {

namespace {

Services& processBundle() {
    static Services services = [] {
        Services real;
        real.clock = std::make_shared<SystemClock>();
        real.processEnvironment = std::make_shared<PosixProcessEnvironment>();
        real.commandRunner = std::make_shared<PosixCommandRunner>();
        real.processProbe = std::make_shared<PosixProcessProbe>();
        return real;
    }();
    return services;
}

} // namespace

const Services& processServices() { return processBundle(); }

// The new bundle replaces every member, so a real piece survives only if the caller copied it in
// first.
void installProcessServices(Services services) { processBundle() = std::move(services); }

} // namespace kestrio::Platform
