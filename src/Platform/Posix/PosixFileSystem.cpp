#include "Platform/Posix/PosixFileSystem.h"

#include "Platform/Posix/FileDescriptor.h"
#include "Platform/Posix/PosixLockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kestrio::Platform {

namespace {

constexpr mode_t privateMode = 0600;

FileError errorFromCode(int code) {
    return FileError{code == ENOENT, std::error_code(code, std::generic_category()).message()};
}

FileError lastError() {
    return errorFromCode(errno);
}

// Opens with O_CLOEXEC added, retrying when a signal interrupts the call.
FileDescriptor openFile(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

// write(2) until every byte is out: a write may take fewer bytes than it was given.
std::optional<FileError> writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

} // namespace

std::optional<FileError> PosixFileSystem::createDirectories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return errorFromCode(error.value());
    }
    return std::nullopt;
}

bool PosixFileSystem::fileExists(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::uint64_t> PosixFileSystem::fileSize(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::variant<std::string, FileError> PosixFileSystem::readFile(const std::string& path) const {
    const FileDescriptor file = openFile(path, O_RDONLY);
    if (!file) {
        return lastError();
    }
    std::string bytes;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<FileError> PosixFileSystem::writeFileAtomically(const std::string& path,
                                                              std::string_view bytes) {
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
    // A failed close can mean the data never reached the disk, so its error counts.
    if (::close(file.release()) != 0 && !failure) {
        failure = lastError();
    }
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = lastError();
    }
    if (failure) {
        ::unlink(temporary.c_str());
    }
    return failure;
}

std::optional<FileError> PosixFileSystem::createEmptyFile(const std::string& path) {
    const FileDescriptor file = openFile(path, O_WRONLY | O_CREAT | O_TRUNC, privateMode);
    if (!file) {
        return lastError();
    }
    // The mode given to open only applies to a new file, and the umask may have narrowed it.
    if (::fchmod(file.get(), privateMode) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<FileError> PosixFileSystem::appendToFile(const std::string& path, std::string_view bytes) {
    // O_APPEND puts every write at the end as the file stands then, even when another process has
    // appended since the open.
    const FileDescriptor file = openFile(path, O_WRONLY | O_APPEND | O_CREAT, privateMode);
    if (!file) {
        return lastError();
    }
    ::fchmod(file.get(), privateMode); // a file we may append to but not chmod keeps its mode
    return writeAll(file.get(), bytes);
}

std::optional<FileError> PosixFileSystem::setPermissions(const std::string& path, std::uint32_t mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<FileError> PosixFileSystem::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<FileError> PosixFileSystem::moveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::unique_ptr<LockFile> PosixFileSystem::openLockFile(const std::string& path) {
    FileDescriptor file = openFile(path, O_RDWR | O_CREAT, privateMode);
    if (!file) {
        return nullptr;
    }
    ::fchmod(file.get(), privateMode);
    return std::make_unique<PosixLockFile>(std::move(file));
}

} // namespace kestrio::Platform
