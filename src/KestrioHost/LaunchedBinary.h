#pragma once

#include "Platform/ProcessEnvironment.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrio {

// The running program's executable file as it was at launch: the path the program was started from
// and the file's version (inode and modification time) then. An update that replaces or rewrites the
// file at that path shows as a change. One thread at a time.
class LaunchedBinary {
public:
    // Reads the path and the version now: to be made at launch.
    explicit LaunchedBinary(std::shared_ptr<Platform::ProcessEnvironment> environment);

    // The file at the path now is not the one launched: another version, or readable now and not then
    // (or the other way round).
    bool changed() const;

private:
    std::optional<Platform::FileVersion> current() const;

    std::shared_ptr<Platform::ProcessEnvironment> environment_;
    std::optional<std::string> path_;
    std::optional<Platform::FileVersion> atLaunch_;
};

} // namespace kestrio
