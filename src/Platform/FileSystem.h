#pragma once

#include "Platform/LockFile.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrio::Platform {

// Why a file operation failed.
struct FileError {
    // The path (or a folder on the way to it) does not exist.
    bool noSuchFile = false;
    // Something already stands where the operation was to make a new entry.
    bool alreadyExists = false;
    // The file holds more bytes than the read allowed.
    bool tooLarge = false;
    // The system's sentence for the failure ("Permission denied").
    std::string description;
};

// The files of the local machine: the host's own records, and the screenshots and images the capture
// tools write, read and prune. Paths are absolute; one holding a NUL is refused ("Invalid argument")
// rather than cut short. Every failure is a value; nothing throws. Every descriptor opened here is
// close-on-exec, so no child process inherits one. Safe to call from any thread.
class FileSystem {
public:
    // A folder opened once, so that what is listed and what is removed are the same folder even when
    // its path is replaced meanwhile. Nothing in it is ever reached through a link. One thread at a time.
    class Directory {
    public:
        struct Entry {
            std::string name;
            // Seconds since 1970 of the entry itself (a link's own time); nothing when unreadable.
            std::optional<double> modificationTime;
        };

        virtual ~Directory() = default;
        // The direct entries, hidden ones included, without "." and "..".
        virtual std::vector<Entry> entries() = 0;
        // Removes the entry: a file or link, or a folder with everything in it. Whether it is gone.
        virtual bool remove(const std::string& name) = 0;
    };

    // A file kept open for appending, so that a stream of records costs one write each. One thread at a
    // time.
    class AppendFile {
    public:
        virtual ~AppendFile() = default;
        // The file's size when `path` (links followed) still leads to this very file; nothing once the
        // file was removed or moved away from it, or the path cannot be read.
        virtual std::optional<std::uint64_t> sizeIfStillAt(const std::string& path) const = 0;
        // Writes the bytes whole at the end of the file as it stands then, even when another process
        // appended since the open.
        virtual std::optional<FileError> append(std::string_view bytes) = 0;
    };

    struct Folder {
        std::string path;
        // Why the folder cannot be used; the path is still the folder meant.
        std::optional<FileError> failure;
    };

    virtual ~FileSystem() = default;

    // A read bound that lets a file of any size through.
    static constexpr std::uint64_t anySize = std::numeric_limits<std::uint64_t>::max();

    // The folder that holds the entry at `path`: everything before its last "/".
    static std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

    // --- Folders ---------------------------------------------------------------------------------

    // Creates the folder and any missing folders above it with the default modes. An existing folder
    // (or a link to one) is a success; a file or anything else where a folder should be is a failure
    // ("Not a directory").
    virtual std::optional<FileError> createDirectories(const std::string& path) = 0;
    // Makes the folder (mode 0700 whatever the umask) unless it exists, then checks through a
    // descriptor of the folder itself that it is private: a real folder, not a link, owned by this
    // user, with no access for group or others. The path is taken as written: a link stays a link with
    // "/" or "/." after it, and a path ending in ".." is refused. An existing folder is never changed.
    virtual std::optional<FileError> ensurePrivateDirectory(const std::string& path) = 0;
    // The user's temporary folder: $TMPDIR when set, else a folder of this user's own under the
    // system's temporary folder, made private as `ensurePrivateDirectory` does each time it is asked for.
    virtual Folder userTemporaryDirectory() = 0;
    // The folder at the path, opened without following a link; null when it is not a folder or cannot
    // be opened.
    virtual std::unique_ptr<Directory> openDirectory(const std::string& path) = 0;
    // Whether this process may create files in the folder.
    virtual bool isWritable(const std::string& path) const = 0;

    // --- Files -----------------------------------------------------------------------------------

    // Whether there is an entry of any kind at the path (a link counts, dangling or not).
    virtual bool exists(const std::string& path) const = 0;
    // The size in bytes of what is at `path` (links followed); nothing when it cannot be read.
    virtual std::optional<std::uint64_t> fileSize(const std::string& path) const = 0;
    // The bytes of a regular file (links followed). Anything else (a folder, a pipe, a device) is a
    // failure, and is never read from. A file of more than `maxBytes` bytes is a failure (`tooLarge`),
    // and no more than that is ever held in memory for it.
    virtual std::variant<std::string, FileError> readFile(const std::string& path,
                                                          std::uint64_t maxBytes) const = 0;

    // Replaces the file whole: the bytes go to a new private file (mode 0600, created exclusively
    // beside the target), are synced, and the new file is renamed over the target, so a reader sees
    // either the old content or the new one, and nobody else can read it at any moment.
    virtual std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) = 0;
    // Writes the bytes to a file that this call creates (mode 0666 less the umask): never over an
    // existing entry (`alreadyExists`) and never through a link, dangling or not. A write that fails
    // part way removes the file it made.
    virtual std::optional<FileError> writeNewFile(const std::string& path, std::string_view bytes) = 0;
    // Creates the file empty with mode 0600, emptying an existing one. Anything but a regular file at
    // the path (a pipe, a device) is a failure and is never waited on.
    virtual std::optional<FileError> createEmptyFile(const std::string& path) = 0;
    // Opens the file for appending, creating it with mode 0600 when missing and setting its mode to
    // 0600; null on failure, and for anything but a regular file (a pipe is never waited on, so an
    // append cannot block on a reader that went away).
    virtual std::unique_ptr<AppendFile> openAppendFile(const std::string& path) = 0;

    virtual std::optional<FileError> setPermissions(const std::string& path, std::uint32_t mode) = 0;
    // Removes a file (not a folder).
    virtual std::optional<FileError> removeFile(const std::string& path) = 0;
    // Renames within one file system, replacing an existing file at `to`.
    virtual std::optional<FileError> moveFile(const std::string& from, const std::string& to) = 0;

    // Opens (creating with mode 0600 when missing, and setting 0600) a lock file; null on failure, and
    // for anything but a regular file, which is never waited on.
    virtual std::unique_ptr<LockFile> openLockFile(const std::string& path) = 0;
};

} // namespace kestrio::Platform
