/*
 * Records the executable's path and file version at launch, and tells a new modification time
 * apart from a different file by comparing versions or inodes alone.
 */
#include "KestrioHost/LaunchedBinary.h"

namespace kestrio {

namespace {

std::optional<std::uint64_t> inodeOf(const std::optional<Platform::FileVersion>& version) {
    // An unreadable file has no inode, so replaced() also notices a change in readability.
    return version ? std::optional(version->inode) : std::nullopt;
}

} // namespace

// atLaunch_ calls current(), which needs environment_ and path_: the declaration order makes them
// ready first.
LaunchedBinary::LaunchedBinary(std::shared_ptr<Platform::ProcessEnvironment> environment)
    : environment_(std::move(environment)), path_(environment_->executablePath()), atLaunch_(current()) {}

bool LaunchedBinary::changed() const {
    return current() != atLaunch_;
}

bool LaunchedBinary::replaced() const {
    return inodeOf(current()) != inodeOf(atLaunch_);
}

std::optional<Platform::FileVersion> LaunchedBinary::current() const {
    return path_ ? environment_->fileVersion(*path_) : std::nullopt;
}

} // namespace kestrio
