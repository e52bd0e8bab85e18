#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace kestrio::Platform {

// Which file an open descriptor is, by device and inode, so that a file moved away from its path (or
// removed with its folder) and one made in its place are told apart.
class FileIdentity {
public:
    // From the fstat of the open descriptor.
    explicit FileIdentity(const struct stat& info) : device_(info.st_dev), inode_(info.st_ino) {}

    // The size of what `path` leads to (links followed) when that is this very file; nothing when it is
    // another file or none, or the path cannot be read (one holding a NUL included).
    std::optional<std::uint64_t> sizeIfAt(const std::string& path) const {
        struct stat info {};
        if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 ||
            info.st_dev != device_ || info.st_ino != inode_) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(info.st_size);
    }

private:
    dev_t device_;
    ino_t inode_;
};

} // namespace kestrio::Platform
