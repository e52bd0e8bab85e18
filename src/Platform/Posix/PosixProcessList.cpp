#include "Platform/Posix/PosixProcessList.h"

#include <charconv>
#include <climits>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrio::Platform {

namespace {

std::optional<std::int32_t> pidOf(const char* name) {
    std::int32_t pid = 0;
    const char* end = name + std::char_traits<char>::length(name);
    const auto [rest, error] = std::from_chars(name, end, pid);
    if (error != std::errc() || rest != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<std::string> executableOf(const std::string& folder) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink((folder + "/exe").c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

std::vector<ListedProcess> PosixProcessList::ownProcesses() const {
    std::vector<ListedProcess> listed;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return listed;
    }
    const uid_t ownUid = ::getuid();
    while (const dirent* entry = ::readdir(proc.get())) {
        const auto pid = pidOf(entry->d_name);
        if (!pid) {
            continue;
        }
        const std::string folder = "/proc/" + std::string(entry->d_name);
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || status.st_uid != ownUid) {
            continue;
        }
        listed.push_back({*pid, executableOf(folder)});
    }
    return listed;
}

} // namespace kestrio::Platform
