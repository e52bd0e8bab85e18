#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio::Platform {

// Which version of a file stands at a path: replacing the file, or writing to it, makes another.
struct FileVersion {
    std::uint64_t inode = 0;
    std::int64_t modifiedNanoseconds = 0; // since 1970

    bool operator==(const FileVersion&) const = default;
};

// Facts about this process and its user's files.
class ProcessEnvironment {
public:
    virtual ~ProcessEnvironment() = default;

    // Absolute path of the running executable; nothing when it cannot be read.
    virtual std::optional<std::string> executablePath() const = 0;
    // The current user's home folder; nothing when it cannot be determined.
    virtual std::optional<std::string> homeDirectory() const = 0;
    // The home folder of the named user; nothing when there is no such user.
    virtual std::optional<std::string> homeDirectoryOf(std::string_view userName) const = 0;
    // Modification time of a file in seconds since 1970 (fraction included); nothing when unreadable.
    virtual std::optional<double> modificationTime(const std::string& path) const = 0;
    // The version of the file at the path (links followed); nothing when it cannot be read.
    virtual std::optional<FileVersion> fileVersion(const std::string& path) const = 0;
};

} // namespace kestrio::Platform
