#include "KestrioHost/LaunchedBinary.h"

namespace kestrio {

LaunchedBinary::LaunchedBinary(std::shared_ptr<Platform::ProcessEnvironment> environment)
    : environment_(std::move(environment)), path_(environment_->executablePath()), atLaunch_(current()) {}

bool LaunchedBinary::changed() const {
    return current() != atLaunch_;
}

std::optional<Platform::FileVersion> LaunchedBinary::current() const {
    return path_ ? environment_->fileVersion(*path_) : std::nullopt;
}

} // namespace kestrio
