#pragma once

#include <string>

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
    // Whether `path` (links followed) still leads to this very file; false once the file was removed
    // or replaced (its folder removed and made again, say), or the path cannot be read. Another opener
    // of the path then locks another file, so the lock no longer excludes it.
    virtual bool isStillAt(const std::string& path) const = 0;
};

} // namespace kestrio::Platform
