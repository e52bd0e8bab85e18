#pragma once

#include "Platform/LockFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrio::Platform {

// Why a file operation failed.
struct FileError {
    // The path (or a folder on the way to it) does not exist.
    bool noSuchFile = false;
    // The system's sentence for the failure ("Permission denied").
    std::string description;
};

// The files of the local machine, as the host's own records need them. Paths are absolute. Every
// failure is a value; nothing throws. Every descriptor opened here is close-on-exec, so no child
// process inherits one. Safe to call from any thread.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Creates the folder and any missing folders above it; an existing folder is a success.
    virtual std::optional<FileError> createDirectories(const std::string& path) = 0;
    virtual bool fileExists(const std::string& path) const = 0;
    // The size in bytes of what is at `path`; nothing when it cannot be read.
    virtual std::optional<std::uint64_t> fileSize(const std::string& path) const = 0;
    virtual std::variant<std::string, FileError> readFile(const std::string& path) const = 0;

    // Replaces the file whole: the bytes go to a new private file (mode 0600, created exclusively
    // beside the target), are synced, and the new file is renamed over the target, so a reader sees
    // either the old content or the new one, and nobody else can read it at any moment.
    virtual std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) = 0;
    // Creates the file empty with mode 0600, emptying an existing one.
    virtual std::optional<FileError> createEmptyFile(const std::string& path) = 0;
    // Appends the bytes whole at the end of the file, creating it with mode 0600 when missing; the
    // file's mode is set to 0600 each time.
    virtual std::optional<FileError> appendToFile(const std::string& path, std::string_view bytes) = 0;

    virtual std::optional<FileError> setPermissions(const std::string& path, std::uint32_t mode) = 0;
    // Removes a file (not a folder).
    virtual std::optional<FileError> removeFile(const std::string& path) = 0;
    // Renames within one file system, replacing an existing file at `to`.
    virtual std::optional<FileError> moveFile(const std::string& from, const std::string& to) = 0;

    // Opens (creating with mode 0600 when missing, and setting 0600) a lock file; null on failure.
    virtual std::unique_ptr<LockFile> openLockFile(const std::string& path) = 0;
};

} // namespace kestrio::Platform
