/*
 * Takes and drops a non-blocking flock(2) lock on the held descriptor, and asks the saved file
 * identity whether the path still names that same file.
 */
#include "Platform/Posix/PosixLockFile.h"

#include <cerrno>
#include <sys/file.h>

namespace kestrio::Platform {

bool PosixLockFile::tryLockExclusive() {
    int result = 0;
    // LOCK_NB returns false at once when another open holds the lock; only a call cut short by a
    // signal is tried again.
    do {
        result = ::flock(descriptor_.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void PosixLockFile::unlock() {
    ::flock(descriptor_.get(), LOCK_UN);
}

bool PosixLockFile::isStillAt(const std::string& path) const {
    return identity_.sizeIfAt(path).has_value();
}

} // namespace kestrio::Platform
