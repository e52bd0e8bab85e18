// A program that writes to the debug log as the host does, from its own environment: the tests run it
// to see the environment switches and the log's behaviour between processes.
//
//   event TAG MESSAGE      one event record
//   request LINE           one request record
//   response [TEXT]        one response record (no TEXT: no response)
//   set-bodies 0|1         switches body logging
//   bodies                 prints 1 or 0: whether bodies are logged
//   burst COUNT SIZE       COUNT events "burst", each "<pid> <index> " and SIZE filler bytes
//   exec-fds               writes one record, then becomes `fds` in the same process
//   fds                    prints the target of every descriptor it has open, one a line
#include "HostKit/DebugLog.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/SystemClock.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace kestrio;

namespace {

int listDescriptors() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        std::cout << entry.path().filename().string() << " " << (error ? "?" : target.string()) << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string command = argv[1];
    if (command == "fds") {
        return listDescriptors();
    }
    const auto folders = Platform::PosixUserFolders::fromEnvironment(Platform::PosixProcessEnvironment());
    DebugLog log(DebugLog::Options::fromProcessEnvironment(folders, "helper", ::getpid()),
                 std::make_shared<Platform::PosixFileSystem>(), std::make_shared<Platform::SystemClock>());
    if (command == "event" && argc == 4) {
        log.event(argv[2], argv[3]);
    } else if (command == "request" && argc == 3) {
        log.request(argv[2]);
    } else if (command == "response") {
        log.response(argc == 3 ? std::optional<std::string_view>(argv[2]) : std::nullopt);
    } else if (command == "set-bodies" && argc == 3) {
        log.setLogBodies(std::string(argv[2]) == "1");
    } else if (command == "bodies") {
        std::cout << (log.logBodiesEnabled() ? "1" : "0") << "\n";
    } else if (command == "burst" && argc == 4) {
        const int count = std::stoi(argv[2]);
        const std::string filler(std::stoul(argv[3]), 'x');
        for (int i = 0; i < count; ++i) {
            log.event("burst", std::to_string(::getpid()) + " " + std::to_string(i) + " " + filler);
        }
    } else if (command == "exec-fds") {
        log.event("launch", "before exec");
        char fds[] = "fds";
        char* const arguments[] = {argv[0], fds, nullptr};
        ::execv("/proc/self/exe", arguments);
        return 3;
    } else {
        return 2;
    }
    return 0;
}
