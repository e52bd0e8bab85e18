/*
 * Builds the bundle of real implementations with new instances on each call, so two bundles share
 * none; the probe reads the boot time from /proc/stat as it is built here.
 */
#include "Platform/Posix/PosixServices.h"

#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixProcessControl.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/PosixProcessProbe.h"
#include "Platform/Posix/SystemClock.h"

#include <memory>

namespace kestrio::Platform {

Services posixServices() {
    Services real;
    real.clock = std::make_shared<SystemClock>();
    real.processEnvironment = std::make_shared<PosixProcessEnvironment>();
    real.commandRunner = std::make_shared<PosixCommandRunner>();
    real.processProbe = std::make_shared<PosixProcessProbe>();
    real.processControl = std::make_shared<PosixProcessControl>();
    real.fileSystem = std::make_shared<PosixFileSystem>();
    return real;
}

} // namespace kestrio::Platform
