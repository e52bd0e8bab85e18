/*
 * Lists the current user's processes by walking /proc. It keeps the entries whose names are pids
 * and whose folders belong to the real user id, and asks the process probe for each one's
 * executable path.
 */
#include "Platform/Posix/PosixProcessList.h"

#include "Platform/Posix/PosixProcessProbe.h"

#include <charconv>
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
    // Only a name that is wholly a positive decimal number is a pid, so ".", ".." and "self" fail
    // here.
    if (error != std::errc() || rest != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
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
        // A process that ends between readdir and stat is skipped; one whose executable cannot be
        // read is still listed, without a path.
        if (::stat(folder.c_str(), &status) != 0 || status.st_uid != ownUid) {
            continue;
        }
        const auto program = PosixProcessProbe::startedProgramOf(*pid);
        listed.push_back({*pid, program ? std::optional(program->path) : std::nullopt});
    }
    return listed;
}

} // namespace kestrio::Platform
