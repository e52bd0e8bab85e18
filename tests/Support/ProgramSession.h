#pragma once

#include "HostProtocol/AgentRegistration.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Support/LogRecords.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The built host agent and relay as an MCP client runs them, for the tests built with the programs'
// paths in KESTRIO_HOST_PROGRAM and KESTRIO_RELAY_PROGRAM.
namespace kestrio::TestSupport {

// A home, runtime folder and debug log of the test's own: the environment the programs run in.
struct ProgramSession {
    // Whether the host writes the bodies of lines and answers in its log records: without them the
    // records stay small however large the lines.
    enum class Bodies { logged, unlogged };

    explicit ProgramSession(Bodies bodies = Bodies::logged)
        : environment{"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + home.path(),
                      "KESTRIO_LOG_PATH=" + log.string(),
                      std::string("KESTRIO_LOG_BODIES=") + (bodies == Bodies::logged ? "1" : "0")} {
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }

    std::string socketPath() const { return (runtime / AppIdentity::machServiceName).string(); }

    // Writes the agent's registration record naming `program`, as the control app registers it.
    void registerAgent(const std::string& program) const {
        const Platform::PosixUserFolders folders(home.path(), std::nullopt, std::nullopt);
        const std::filesystem::path record = *AgentRegistration::recordPath(folders);
        std::filesystem::create_directories(record.parent_path());
        std::ofstream(record) << program << "\n";
    }

    // A host agent started in this environment once it takes connections; null when it did not start,
    // or took none within a few seconds.
    std::unique_ptr<SpawnedProgram> runningHost() const {
        auto host = std::make_unique<SpawnedProgram>(KESTRIO_HOST_PROGRAM, environment);
        if (!host->started() || !answersWithin(socketPath(), std::chrono::seconds(10))) {
            return nullptr;
        }
        return host;
    }

    // A relay in this environment whose input and output are pipes of the test's.
    std::unique_ptr<SpawnedProgram> pipedRelay() const {
        return std::make_unique<SpawnedProgram>(KESTRIO_RELAY_PROGRAM, environment,
                                                SpawnedProgram::Streams::piped);
    }

    // Runs the relay with `lines` as its input, in this environment only.
    Platform::CommandRunner::Captured relay(const std::string& lines,
                                            const std::string& program = KESTRIO_RELAY_PROGRAM) const {
        const std::string input = home.write("session", lines);
        std::string command = "exec env -i";
        for (const std::string& variable : environment) {
            command += " '" + variable + "'";
        }
        command += " \"$0\" < \"$1\"";
        return Platform::PosixCommandRunner().runCapturing("/bin/sh", {"-c", command, program, input}, false,
                                                           30);
    }

    // The log's records once one of `kind` is there (the host writes each as it happens).
    std::vector<LogRecord> recordsOnceThereIs(const std::string& kind) const {
        LogTail tail(log.string());
        EXPECT_TRUE(waitsFor("a " + kind + " record", [&] { return tail.count(kind) > 0; }));
        return logRecords(log.string());
    }

    const TemporaryFolder home;
    const std::filesystem::path runtime = std::filesystem::path(home.path()) / "run";
    const std::filesystem::path log = std::filesystem::path(home.path()) / "host.log";
    const std::vector<std::string> environment;
};

} // namespace kestrio::TestSupport
