#pragma once

#include "Platform/DetachedLauncher.h"

#include <string>
#include <vector>

namespace kestrio::Platform {

// fork, setsid, fork again and exec: the first child ends at once and is reaped here, so the program
// runs as an orphan in a new session, adopted by the system. Its standard streams are /dev/null, its
// signal dispositions and mask the defaults, its working folder "/"; it inherits no other descriptor.
class PosixDetachedLauncher final : public DetachedLauncher {
public:
    bool launchDetached(const std::string& executable) override;

    // The same, with `arguments` after the program's name; false also for an argument holding NUL.
    static bool launch(const std::string& executable, const std::vector<std::string>& arguments);
};

} // namespace kestrio::Platform
