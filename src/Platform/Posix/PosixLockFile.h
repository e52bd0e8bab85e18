#pragma once

#include "Platform/LockFile.h"
#include "Platform/Posix/FileDescriptor.h"
#include "Platform/Posix/FileIdentity.h"

namespace kestrio::Platform {

// flock(2) on an open lock file. The lock belongs to the open file, so two opens of one file conflict
// even inside one process.
class PosixLockFile final : public LockFile {
public:
    PosixLockFile(FileDescriptor descriptor, FileIdentity identity)
        : descriptor_(std::move(descriptor)), identity_(identity) {}

    bool tryLockExclusive() override;
    void unlock() override;
    bool isStillAt(const std::string& path) const override;

private:
    FileDescriptor descriptor_;
    const FileIdentity identity_;
};

} // namespace kestrio::Platform
