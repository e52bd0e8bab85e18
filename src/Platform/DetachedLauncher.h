#pragma once

#include <string>

namespace kestrio::Platform {

// Starts a program that lives on its own: in a session of its own, not a child of this process (so
// never left as its zombie), with nothing to read and its output going nowhere, in this process's
// environment. Any thread.
class DetachedLauncher {
public:
    virtual ~DetachedLauncher() = default;

    // Whether the program was started (not whether it keeps running): false when it could not be.
    virtual bool launchDetached(const std::string& executable) = 0;
};

} // namespace kestrio::Platform
