#pragma once

// A host agent started for a benchmark in a home and runtime folder of its own, the environment its
// clients (the relay, kestrio-stdio) run in, and the resident memory of a benchmark's processes.

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Support/SpawnedProgram.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace kestrio::Bench {

// A figure of a process's /proc status in bytes, as "VmRSS" (resident now) or "VmHWM" (the most it
// has been resident); 0 when it cannot be read.
inline double statusBytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stod(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

inline double residentBytes(pid_t pid) {
    return statusBytes(pid, "VmRSS");
}

inline double peakResidentBytes(pid_t pid) {
    return statusBytes(pid, "VmHWM");
}

// The page faults a process has taken that needed no reading from disk: each a fresh page it touched.
inline double minorFaults(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name, which may hold spaces, are: state, parent, group, session,
    // terminal, its group, flags, then the minor faults.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int index = 0; index < 8 && fields >> field; ++index) {
    }
    return std::stod(field.empty() ? "0" : field);
}

class BenchHost {
public:
    // `program` the host's executable: another bundle's admits that bundle's programs as its clients.
    explicit BenchHost(const char* program = KESTRIO_HOST_PROGRAM) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrio-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
        const std::string runtime = folder_ + "/run";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment = {"HOME=" + folder_, "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + folder_,
                       "KESTRIO_LOG_PATH=" + folder_ + "/host.log"};
        // KESTRIO_LOG=0 measures the same without the debug log's two records per request.
        if (const char* log = std::getenv("KESTRIO_LOG")) {
            environment.push_back("KESTRIO_LOG=" + std::string(log));
        }
        host_ = std::make_unique<TestSupport::SpawnedProgram>(program, environment);
        TestSupport::answersWithin(runtime + "/" + std::string(AppIdentity::machServiceName),
                                   std::chrono::seconds(10));
    }
    ~BenchHost() {
        host_.reset();
        std::filesystem::remove_all(folder_);
    }
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    pid_t pid() const { return host_->pid(); }
    double residentBytes() const { return Bench::residentBytes(host_->pid()); }
    double peakResidentBytes() const { return Bench::peakResidentBytes(host_->pid()); }
    std::string logPath() const { return folder_ + "/host.log"; }

    std::vector<std::string> environment;

private:
    std::string folder_;
    std::unique_ptr<TestSupport::SpawnedProgram> host_;
};

} // namespace kestrio::Bench
