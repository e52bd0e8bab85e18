/*
 * Reads the executable's path and file version once at construction, then compares the version
 * found at that path now with the one seen then.
 */
#include "KestrioHost/BinaryIdentity.h"

namespace kestrio {

BinaryIdentity::BinaryIdentity(std::shared_ptr<Platform::ProcessEnvironment> environment)
    : environment_(std::move(environment)), path_(environment_->executablePath()), atLaunch_(current()) {}

bool BinaryIdentity::changed() const {
    return current() != atLaunch_;
}

std::optional<Platform::FileVersion> BinaryIdentity::current() const {
    // With no known path both readings are empty, so changed() stays false.
    return path_ ? environment_->fileVersion(*path_) : std::nullopt;
}

} // namespace kestrio
