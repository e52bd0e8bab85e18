#pragma once

#include "Platform/ProcessEnvironment.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrio {

// The running program's executable file as it was at launch: the path the program was started from
// and the file's version (inode and modification time) then. An update that replaces the file at that
// path, or a write or touch that gives it a new modification time, shows as a change. One thread at a
// time.
class LaunchedBinary {
public:
    // Reads the path and the version now: to be made at launch.
    explicit LaunchedBinary(std::shared_ptr<Platform::ProcessEnvironment> environment);

    // The file at the path now is not the one launched as it was: another file, another modification
    // time, or readable now and not then (or the other way round).
    bool changed() const;
    // The file at the path now is another file than the one launched (another inode, or readable now
    // and not then, or the other way round); a new modification time alone is no replacement.
    bool replaced() const;

private:
    std::optional<Platform::FileVersion> current() const;

    std::shared_ptr<Platform::ProcessEnvironment> environment_;
    std::optional<std::string> path_;
    std::optional<Platform::FileVersion> atLaunch_;
};

} // namespace kestrio
