#include "Platform/Posix/PosixFileSystem.h"

#include "Platform/Posix/Descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrio::Platform {

namespace {

constexpr const char* notPrivate =
    "The folder is not private to this user (another owner, or open to others).";
constexpr const char* notAFolder = "Not a directory";
// A folder removed with everything in it goes this deep at most; deeper content stays.
constexpr int maxRemovalDepth = 64;

std::string describe(int error) {
    return std::strerror(error);
}

double secondsOf(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

bool hasNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

// The names in an open folder, without "." and "..", read through a descriptor of its own.
std::optional<std::vector<std::string>> namesIn(int folder) {
    const int listed = ::dup(folder);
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
    const Descriptor inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) {
        return false;
    }
    for (const std::string& inside : namesIn(inner.get()).value_or(std::vector<std::string>())) {
        removeEntry(inner.get(), inside.c_str(), depth + 1);
    }
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

class PosixDirectory final : public FileSystem::Directory {
public:
    explicit PosixDirectory(Descriptor folder) : folder_(std::move(folder)) {}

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
    Descriptor folder_;
};

} // namespace

PosixFileSystem::TemporaryRoots PosixFileSystem::TemporaryRoots::fromEnvironment() {
    TemporaryRoots roots;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] != '\0') {
        roots.tmpdir = tmpdir;
    }
    return roots;
}

PosixFileSystem::PosixFileSystem(TemporaryRoots roots) : roots_(std::move(roots)) {}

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

std::optional<std::string> PosixFileSystem::ensurePrivateDirectory(const std::string& path) {
    if (hasNul(path)) {
        return describe(EINVAL);
    }
    const bool made = ::mkdir(path.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
        return describe(errno);
    }
    // Checked through a descriptor of the folder itself, so a link swapped in cannot pass for it.
    const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return errno == ELOOP || errno == ENOTDIR ? std::string(notAFolder) : describe(errno);
    }
    if (made && ::fchmod(folder.get(), 0700) != 0) {
        return describe(errno);
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        return describe(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::string(notAFolder);
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return std::string(notPrivate);
    }
    return std::nullopt;
}

std::optional<std::string> PosixFileSystem::createDirectories(const std::string& path) {
    if (hasNul(path) || path.empty()) {
        return describe(EINVAL);
    }
    // Each prefix ending before a "/" and then the whole path, made in turn.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
            if (errno != EEXIST) {
                return describe(errno);
            }
            struct stat info {};
            if (::stat(prefix.c_str(), &info) != 0) {
                return describe(errno);
            }
            if (!S_ISDIR(info.st_mode)) {
                return std::string(notAFolder);
            }
        }
        if (end == std::string::npos) {
            return std::nullopt;
        }
    }
}

bool PosixFileSystem::isWritable(const std::string& path) {
    return !hasNul(path) && ::access(path.c_str(), W_OK) == 0;
}

FileSystem::WriteOutcome PosixFileSystem::writeNewFile(const std::string& path, std::string_view bytes) {
    if (hasNul(path)) {
        return {WriteResult::failed, describe(EINVAL)};
    }
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) {
        return errno == EEXIST ? WriteOutcome{WriteResult::alreadyExists, describe(EEXIST)}
                               : WriteOutcome{WriteResult::failed, describe(errno)};
    }
    // What is left of a file that could not be written is removed before the failure is told.
    const auto abandon = [&path](int error) {
        ::unlink(path.c_str());
        return WriteOutcome{WriteResult::failed, describe(error)};
    };
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            file.reset();
            return abandon(error);
        }
        written += static_cast<std::size_t>(count);
    }
    // A failing close can report a write the disk refused late (a full quota over NFS, for one).
    if (::close(file.release()) != 0 && errno != EINTR) {
        return abandon(errno);
    }
    return {WriteResult::written, {}};
}

std::optional<std::string> PosixFileSystem::readRegularFile(const std::string& path) {
    if (hasNul(path)) {
        return std::nullopt;
    }
    // Non-blocking, so that opening a pipe cannot hang the caller; it is refused just below.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

bool PosixFileSystem::exists(const std::string& path) {
    struct stat info {};
    return !hasNul(path) && ::lstat(path.c_str(), &info) == 0;
}

std::unique_ptr<FileSystem::Directory> PosixFileSystem::openDirectory(const std::string& path) {
    if (hasNul(path)) {
        return nullptr;
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return nullptr;
    }
    return std::make_unique<PosixDirectory>(std::move(folder));
}

} // namespace kestrio::Platform
