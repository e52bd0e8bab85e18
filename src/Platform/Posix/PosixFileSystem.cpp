#include "Platform/Posix/PosixFileSystem.h"

#include "Platform/Posix/FileDescriptor.h"
#include "Platform/Posix/FileIdentity.h"
#include "Platform/Posix/PosixLockFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace kestrio::Platform {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;
constexpr const char* notPrivate =
    "The folder is not private to this user (another owner, or open to others).";
constexpr const char* notARegularFile = "Not a regular file";
// A folder removed with everything in it goes this deep at most; deeper content stays.
constexpr int maxRemovalDepth = 64;

FileError errorFromCode(int code) {
    return FileError{.noSuchFile = code == ENOENT,
                     .alreadyExists = code == EEXIST,
                     .description = std::error_code(code, std::generic_category()).message()};
}

FileError tooLargeError() {
    FileError error = errorFromCode(EFBIG);
    error.tooLarge = true;
    return error;
}

FileError lastError() {
    return errorFromCode(errno);
}

// A NUL would cut the path short at the system call, so that it names another file.
bool hasNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

double secondsOf(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Opens with O_CLOEXEC added, retrying when a signal interrupts the call.
FileDescriptor openFile(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

// Opens what is at the path without waiting on it (a pipe without a reader, a device) and keeps it only
// when it is a regular file, which `info` then describes. O_NONBLOCK changes nothing for a regular file.
std::variant<FileDescriptor, FileError> openRegularFile(const std::string& path, int flags, mode_t mode,
                                                        struct stat& info) {
    FileDescriptor file = openFile(path, flags | O_NONBLOCK, mode);
    if (!file || ::fstat(file.get(), &info) != 0) {
        return lastError();
    }
    if (S_ISDIR(info.st_mode)) {
        return errorFromCode(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return FileError{.description = notARegularFile};
    }
    return file;
}

// write(2) until every byte is out: a write may take fewer bytes than it was given.
std::optional<FileError> writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? lastError() : errorFromCode(EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

// Closes a file just written. A failed close can mean the data never reached the disk (a full quota
// over NFS, for one), so its error counts.
std::optional<FileError> closeWritten(FileDescriptor& file) {
    if (::close(file.release()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

// The names in an open folder, without "." and "..", read through a descriptor of its own.
std::optional<std::vector<std::string>> namesIn(int folder) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* stream = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (stream == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return std::nullopt;
    }
    ::rewinddir(stream); // the duplicate shares the reading position with the original
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(stream);
    return names;
}

// Removes one entry of an open folder without following a link: a folder is emptied first, through
// its own descriptor.
bool removeEntry(int folder, const char* name, int depth) {
    if (::unlinkat(folder, name, 0) == 0) {
        return true;
    }
    if ((errno != EISDIR && errno != EPERM) || depth >= maxRemovalDepth) {
        return false;
    }
    const FileDescriptor inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) {
        return false;
    }
    for (const std::string& inside : namesIn(inner.get()).value_or(std::vector<std::string>())) {
        removeEntry(inner.get(), inside.c_str(), depth + 1);
    }
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

class PosixAppendFile final : public FileSystem::AppendFile {
public:
    PosixAppendFile(FileDescriptor file, FileIdentity identity)
        : file_(std::move(file)), identity_(identity) {}

    std::optional<std::uint64_t> sizeIfStillAt(const std::string& path) const override {
        return identity_.sizeIfAt(path);
    }

    std::optional<FileError> append(std::string_view bytes) override { return writeAll(file_.get(), bytes); }

private:
    const FileDescriptor file_;
    const FileIdentity identity_;
};

class PosixDirectory final : public FileSystem::Directory {
public:
    explicit PosixDirectory(FileDescriptor folder) : folder_(std::move(folder)) {}

    std::vector<Entry> entries() override {
        std::vector<Entry> found;
        for (std::string& name : namesIn(folder_.get()).value_or(std::vector<std::string>())) {
            struct stat info {};
            const bool readable = ::fstatat(folder_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            found.push_back(
                {std::move(name), readable ? std::optional(secondsOf(info.st_mtim)) : std::nullopt});
        }
        return found;
    }

    bool remove(const std::string& name) override {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            hasNul(name)) {
            return false;
        }
        return removeEntry(folder_.get(), name.c_str(), 0);
    }

private:
    FileDescriptor folder_;
};

// The path of the entry that names the folder: the path less the "/" and "/." at its end, which name
// again the folder before them (the system follows a link written "link/" or "link/.", where O_NOFOLLOW
// refuses one written "link"). Nothing when the path ends in "..", which names the folder holding
// whatever the name before it leads to.
std::optional<std::string> entryPath(std::string_view path) {
    while ((path.size() > 1 && path.ends_with('/')) || path.ends_with("/.")) {
        path.remove_suffix(1);
    }
    if (path == ".." || path.ends_with("/..")) {
        return std::nullopt;
    }
    return std::string(path);
}

// Why the folder at the path is not private to this user; nothing when it is. A folder just made first
// gets its mode, whatever the umask made of it.
std::optional<FileError> privacyFailure(const std::string& path, bool justMade) {
    const std::optional<std::string> entry = entryPath(path);
    if (!entry) {
        return errorFromCode(EINVAL);
    }
    // Checked through a descriptor of the folder itself, so a link swapped in cannot pass for it.
    const FileDescriptor folder = openFile(*entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) {
        return errno == ELOOP ? errorFromCode(ENOTDIR) : lastError();
    }
    if (justMade && ::fchmod(folder.get(), privateFolderMode) != 0) {
        return lastError();
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        return lastError();
    }
    if (!S_ISDIR(info.st_mode)) {
        return errorFromCode(ENOTDIR);
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return FileError{.description = notPrivate};
    }
    return std::nullopt;
}

} // namespace

PosixFileSystem::TemporaryRoots PosixFileSystem::TemporaryRoots::fromEnvironment() {
    TemporaryRoots roots;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] != '\0') {
        roots.tmpdir = tmpdir;
    }
    return roots;
}

PosixFileSystem::PosixFileSystem(TemporaryRoots roots) : roots_(std::move(roots)) {}

std::optional<FileError> PosixFileSystem::createDirectories(const std::string& path) {
    if (hasNul(path) || path.empty()) {
        return errorFromCode(EINVAL);
    }
    // Each prefix ending before a "/" and then the whole path, made in turn.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
            if (errno != EEXIST) {
                return lastError();
            }
            struct stat info {};
            if (::stat(prefix.c_str(), &info) != 0) {
                return lastError();
            }
            if (!S_ISDIR(info.st_mode)) {
                return errorFromCode(ENOTDIR);
            }
        }
        if (end == std::string::npos) {
            return std::nullopt;
        }
    }
}

std::optional<FileError> PosixFileSystem::ensurePrivateDirectory(const std::string& path) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    const bool made = ::mkdir(path.c_str(), privateFolderMode) == 0;
    if (!made && errno != EEXIST) {
        return lastError();
    }
    return privacyFailure(path, made);
}

std::optional<FileError> PosixFileSystem::checkPrivateDirectory(const std::string& path) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    return privacyFailure(path, false);
}

FileSystem::Folder PosixFileSystem::userTemporaryDirectory() {
    if (roots_.tmpdir && !roots_.tmpdir->empty()) {
        std::string path = *roots_.tmpdir;
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return {path, std::nullopt};
    }
    const std::string path = roots_.system + "/kestrio-" + std::to_string(::geteuid());
    return {path, ensurePrivateDirectory(path)};
}

std::unique_ptr<FileSystem::Directory> PosixFileSystem::openDirectory(const std::string& path) {
    if (hasNul(path)) {
        return nullptr;
    }
    FileDescriptor folder = openFile(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) {
        return nullptr;
    }
    return std::make_unique<PosixDirectory>(std::move(folder));
}

bool PosixFileSystem::isWritable(const std::string& path) const {
    return !hasNul(path) && ::access(path.c_str(), W_OK) == 0;
}

bool PosixFileSystem::exists(const std::string& path) const {
    struct stat info {};
    return !hasNul(path) && ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::uint64_t> PosixFileSystem::fileSize(const std::string& path) const {
    struct stat info {};
    if (hasNul(path) || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::variant<std::string, FileError> PosixFileSystem::readFile(const std::string& path,
                                                               std::uint64_t maxBytes) const {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    struct stat info {};
    auto opened = openRegularFile(path, O_RDONLY, 0, info);
    if (auto* error = std::get_if<FileError>(&opened)) {
        return std::move(*error);
    }
    const FileDescriptor& file = std::get<FileDescriptor>(opened);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return tooLargeError();
    }
    try {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        while (true) {
            // One byte past the bound is enough to tell a file that grew since the fstat.
            const std::uint64_t room = maxBytes - bytes.size();
            const std::size_t wanted =
                room < sizeof buffer ? static_cast<std::size_t>(room) + 1 : sizeof buffer;
            const ssize_t count = ::read(file.get(), buffer, wanted);
            if (count == 0) {
                return bytes;
            }
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return lastError();
            }
            if (static_cast<std::uint64_t>(count) > room) {
                return tooLargeError();
            }
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    } catch (const std::exception&) {
        return errorFromCode(ENOMEM); // a file too large to hold
    }
}

std::optional<FileError> PosixFileSystem::writeFileAtomically(const std::string& path,
                                                              std::string_view bytes) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    // mkostemp creates the file with O_CREAT | O_EXCL and mode 0600: never one that was already there
    // (a planted link included), and never readable by anyone else, not even before the rename.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) {
        return lastError();
    }
    std::optional<FileError> failure = writeAll(file.get(), bytes);
    if (!failure && ::fsync(file.get()) != 0) {
        failure = lastError();
    }
    if (const auto closing = closeWritten(file); closing && !failure) {
        failure = closing;
    }
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = lastError();
    }
    if (failure) {
        ::unlink(temporary.c_str());
    }
    return failure;
}

std::optional<FileError> PosixFileSystem::writeNewFile(const std::string& path, std::string_view bytes) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    // O_EXCL with O_NOFOLLOW: an entry already there, even a dangling link, is never written through.
    FileDescriptor file = openFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (!file) {
        return lastError();
    }
    std::optional<FileError> failure = writeAll(file.get(), bytes);
    if (const auto closing = closeWritten(file); closing && !failure) {
        failure = closing;
    }
    // What is left of a file that could not be written is removed before the failure is told.
    if (failure) {
        ::unlink(path.c_str());
    }
    return failure;
}

std::optional<FileError> PosixFileSystem::createEmptyFile(const std::string& path) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    struct stat info {};
    const auto opened = openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, privateFileMode, info);
    if (const auto* error = std::get_if<FileError>(&opened)) {
        return *error;
    }
    const FileDescriptor& file = std::get<FileDescriptor>(opened);
    // The mode given to open only applies to a new file, and the umask may have narrowed it.
    if (::fchmod(file.get(), privateFileMode) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::unique_ptr<FileSystem::AppendFile> PosixFileSystem::openAppendFile(const std::string& path) {
    if (hasNul(path)) {
        return nullptr;
    }
    // O_APPEND puts every write at the end as the file stands then, even when another process has
    // appended since the open.
    struct stat info {};
    auto opened = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, privateFileMode, info);
    auto* file = std::get_if<FileDescriptor>(&opened);
    if (file == nullptr) {
        return nullptr;
    }
    ::fchmod(file->get(), privateFileMode); // a file we may append to but not chmod keeps its mode
    return std::make_unique<PosixAppendFile>(std::move(*file), FileIdentity(info));
}

std::optional<FileError> PosixFileSystem::setPermissions(const std::string& path, std::uint32_t mode) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<FileError> PosixFileSystem::removeFile(const std::string& path) {
    if (hasNul(path)) {
        return errorFromCode(EINVAL);
    }
    if (::unlink(path.c_str()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<FileError> PosixFileSystem::moveFile(const std::string& from, const std::string& to) {
    if (hasNul(from) || hasNul(to)) {
        return errorFromCode(EINVAL);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::unique_ptr<LockFile> PosixFileSystem::openLockFile(const std::string& path) {
    if (hasNul(path)) {
        return nullptr;
    }
    struct stat info {};
    auto opened = openRegularFile(path, O_RDWR | O_CREAT, privateFileMode, info);
    auto* file = std::get_if<FileDescriptor>(&opened);
    if (file == nullptr) {
        return nullptr;
    }
    ::fchmod(file->get(), privateFileMode);
    return std::make_unique<PosixLockFile>(std::move(*file), FileIdentity(info));
}

} // namespace kestrio::Platform
