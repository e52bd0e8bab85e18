#pragma once

#include "Platform/LockFile.h"
#include "Platform/Posix/FileDescriptor.h"

namespace kestrio::Platform {

// flock(2) on an open lock file. The lock belongs to the open file, so two opens of one file conflict
// even inside one process.
class PosixLockFile final : public LockFile {
public:
    explicit PosixLockFile(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

    bool tryLockExclusive() override;
    void unlock() override;

private:
    FileDescriptor descriptor_;
};

} // namespace kestrio::Platform
