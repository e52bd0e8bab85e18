#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

// The files the capture tools write, read and prune. Paths are absolute. Failures come back as the
// system's description of the error ("Permission denied"); nothing throws. Safe from any thread.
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

    struct Folder {
        std::string path;
        // Why the folder cannot be used; the path is still the folder meant.
        std::optional<std::string> failure;
    };

    enum class WriteResult { written, alreadyExists, failed };
    struct WriteOutcome {
        WriteResult result = WriteResult::failed;
        std::string failure; // the description when not written
    };

    virtual ~FileSystem() = default;

    // The user's temporary folder: $TMPDIR when set, else a folder of this user's own under the system's
    // temporary folder, made private as `ensurePrivateDirectory` does each time it is asked for.
    virtual Folder userTemporaryDirectory() = 0;

    // Makes the folder (mode 0700 whatever the umask) unless it exists, then checks that it is private:
    // a real folder, not a link, owned by this user, with no access for group or others. An existing
    // folder is never changed. The failure when it is not so, or cannot be made; nothing when it is.
    virtual std::optional<std::string> ensurePrivateDirectory(const std::string& path) = 0;

    // Makes the folder and any missing parents with the default modes; existing folders (and links to
    // folders) are fine, a file or anything else where a folder should be is a failure.
    virtual std::optional<std::string> createDirectories(const std::string& path) = 0;

    // Whether this process may create files in the folder.
    virtual bool isWritable(const std::string& path) = 0;

    // Writes the bytes to a file that this call creates: never over an existing entry and never through
    // a link. A write that fails part way removes the file it made.
    virtual WriteOutcome writeNewFile(const std::string& path, std::string_view bytes) = 0;

    // The bytes of a regular file (links followed); nothing for anything else (a folder, a pipe, a
    // device) or when it cannot be read.
    virtual std::optional<std::string> readRegularFile(const std::string& path) = 0;

    // Whether there is an entry of any kind at the path (a link counts, dangling or not).
    virtual bool exists(const std::string& path) = 0;

    // The folder at the path, opened without following a link; nothing when it is not a folder or
    // cannot be opened.
    virtual std::unique_ptr<Directory> openDirectory(const std::string& path) = 0;
};

} // namespace kestrio::Platform
