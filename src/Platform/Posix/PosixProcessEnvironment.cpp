/*
 * Answers questions about this process and its files from the system: the executable path read
 * once from /proc/self/exe, the home folder from $HOME or the password database, and file times
 * and identities from stat(2). Both home lookups share one helper that retries the reentrant
 * password calls with a growing buffer. Each result is an optional that stays empty on failure,
 * without saying why.
 */
#include "Platform/Posix/PosixProcessEnvironment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrio::Platform {

namespace {

std::optional<std::string> readExecutablePath() {
    // The buffer has one byte more than readlink is allowed to fill; readlink writes no
    // terminating NUL, so the length it returns bounds the string.
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// getpwnam_r / getpwuid_r with a buffer that grows until the entry fits.
template <typename Lookup> std::optional<std::string> homeFromPasswordDatabase(Lookup lookup) {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // With no size suggested, 4096 bytes is the start; doubling stops once past 1 MiB (1048576 is
    // the last size tried), after which the lookup gives nothing.
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 4096;
    while (size <= (1u << 20)) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* result = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE) {
            size *= 2;
            continue;
        }
        if (error != 0 || result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] == '\0') {
            return std::nullopt;
        }
        return std::string(result->pw_dir);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> PosixProcessEnvironment::executablePath() const {
    // Read once: after the file is replaced the link names a deleted file, not the new one.
    static const std::optional<std::string> path = readExecutablePath();
    return path;
}

std::optional<std::string> PosixProcessEnvironment::homeDirectory() const {
    // $HOME counts only when it is absolute, which also rules out an empty value; otherwise the
    // entry for the real user id is looked up.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home);
    }
    const uid_t uid = ::getuid();
    return homeFromPasswordDatabase([uid](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return ::getpwuid_r(uid, entry, buffer, size, result);
    });
}

std::optional<std::string> PosixProcessEnvironment::homeDirectoryOf(std::string_view userName) const {
    const std::string name(userName);
    // A NUL inside the name would cut c_str() short and look up a shorter name, so such names are
    // refused, as is the empty one.
    if (name.empty() || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return homeFromPasswordDatabase([&name](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return ::getpwnam_r(name.c_str(), entry, buffer, size, result);
    });
}

std::optional<double> PosixProcessEnvironment::modificationTime(const std::string& path) const {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

std::optional<FileVersion> PosixProcessEnvironment::fileVersion(const std::string& path) const {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Inode plus modification time in nanoseconds: an mtime of 5 s and 250000000 ns gives
    // 5250000000.
    return FileVersion{static_cast<std::uint64_t>(info.st_ino),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace kestrio::Platform
