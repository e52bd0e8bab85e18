#include "Platform/Services.h"

#include "Platform/Posix/SystemClock.h"

#include <mutex>

namespace kestrio::Platform {

namespace {

Services& processBundle() {
    static Services services{std::make_shared<SystemClock>()};
    return services;
}

} // namespace

const Services& processServices() { return processBundle(); }

void installProcessServices(Services services) { processBundle() = std::move(services); }

} // namespace kestrio::Platform
