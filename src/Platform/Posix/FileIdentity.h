#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace kestrio::Platform {

// Which file it is, by device and inode: a file moved away from its path (or removed with its folder)
// and one made in its place are told apart, and two spellings of a path to one file are not. Writing to
// the file leaves it the same file.
class FileIdentity {
public:
    // From the stat of the file (fstat of an open descriptor, or stat or lstat of a path).
    explicit FileIdentity(const struct stat& info) : device_(info.st_dev), inode_(info.st_ino) {}

    // Of what the path leads to (links followed); nothing when it cannot be read.
    static std::optional<FileIdentity> at(const std::string& path) {
        const std::optional<struct stat> info = statAt(path);
        return info ? std::optional(FileIdentity(*info)) : std::nullopt;
    }

    // The size of what `path` leads to (links followed) when that is this very file; nothing when it is
    // another file or none, or the path cannot be read.
    std::optional<std::uint64_t> sizeIfAt(const std::string& path) const {
        const std::optional<struct stat> info = statAt(path);
        if (!info || FileIdentity(*info) != *this) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(info->st_size);
    }

    bool operator==(const FileIdentity&) const = default;

private:
    // Nothing when the path cannot be read, one holding a NUL included.
    static std::optional<struct stat> statAt(const std::string& path) {
        struct stat info {};
        if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return info;
    }

    dev_t device_;
    ino_t inode_;
};

} // namespace kestrio::Platform
