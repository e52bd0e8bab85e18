#pragma once

namespace kestrio::Platform {

// An open lock file whose advisory lock serialises work between processes (and between two opens of
// the same file in one process). The file stays open as long as this object lives; closing it
// releases a lock still held. Its descriptor is never inherited by child processes. One thread at a
// time.
class LockFile {
public:
    virtual ~LockFile() = default;

    // One attempt, without waiting, to take the exclusive lock; true when it is now held.
    virtual bool tryLockExclusive() = 0;
    virtual void unlock() = 0;
};

} // namespace kestrio::Platform
