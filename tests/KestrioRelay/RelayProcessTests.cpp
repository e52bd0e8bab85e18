// The built host agent and relay as an MCP client runs them: the host in a home and runtime folder of
// its own, a session piped through the relay.

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Support/TemporaryFolder.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrio {
namespace {

// The host agent started by the test, ended by it at the end.
class RunningHost {
public:
    explicit RunningHost(const std::vector<std::string>& environment) {
        std::vector<char*> environ;
        for (const std::string& variable : environment) {
            environ.push_back(const_cast<char*>(variable.c_str()));
        }
        environ.push_back(nullptr);
        char* const argv[] = {const_cast<char*>(KESTRIO_HOST_PROGRAM), nullptr};
        if (::posix_spawn(&pid_, KESTRIO_HOST_PROGRAM, nullptr, nullptr, argv, environ.data()) != 0) {
            pid_ = -1;
        }
    }
    ~RunningHost() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Whether something accepts connections at the socket within a few seconds.
bool answersWithin(const std::string& socketPath, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    while (std::chrono::steady_clock::now() < end) {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(probe);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<Json::Value> parsedLines(const std::string& text) {
    std::vector<Json::Value> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        out.push_back(Json::parseContainer(line).value_or(Json::Value()));
    }
    return out;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(RelayProcess, ASessionThroughTheRelayReachesTheHostsFullServer) {
    const TestSupport::TemporaryFolder home;
    const std::filesystem::path runtime = std::filesystem::path(home.path()) / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::filesystem::path log = std::filesystem::path(home.path()) / "host.log";
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + home.path(),
        "KESTRIO_LOG_PATH=" + log.string(), "KESTRIO_LOG_BODIES=1"};

    const RunningHost host(environment);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(answersWithin((runtime / AppIdentity::machServiceName).string(), std::chrono::seconds(10)));

    const std::filesystem::path input = std::filesystem::path(home.path()) / "session";
    std::ofstream(input)
        << R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
           "\n"
           R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
           "\n"
           R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
           "\n"
           // The centre of the calculator's "7" key, through the wrapper the host puts around the tool.
           R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"click_point","arguments":{"x":117,"y":245}}})"
           "\n";
    std::string command = "exec env -i";
    for (const std::string& variable : environment) {
        command += " '" + variable + "'";
    }
    command += " \"$0\" < \"$1\"";
    Platform::PosixCommandRunner runner;
    const auto run =
        runner.runCapturing("/bin/sh", {"-c", command, KESTRIO_RELAY_PROGRAM, input.string()}, false, 30);
    EXPECT_EQ(run.status, 0);

    const std::vector<Json::Value> answers = parsedLines(run.data);
    ASSERT_EQ(answers.size(), 3u) << run.data;
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(answers[0]["result"]["serverInfo"]["name"], "kestrio-mcp");
    EXPECT_EQ(answers[1]["id"], 2);
    EXPECT_EQ(answers[1]["result"]["tools"].size(), 41u);
    EXPECT_EQ(answers[2]["id"], 3);
    const Json::Value clicked =
        Json::parseContainer(answers[2]["result"]["content"][0]["text"].get<std::string>())
            .value_or(Json::Value());
    EXPECT_EQ(clicked["ok"], true) << answers[2].dump();

    // The host writes each record as it happens; the relay's end is seen a moment after its exit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fileText(log).find("DISCONNECT") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string records = fileText(log);
    for (const char* tag : {"LAUNCH", "CONNECT", "REQUEST", "RESPONSE", "DISCONNECT"}) {
        EXPECT_NE(records.find(tag), std::string::npos) << tag << " in\n" << records;
    }
}

} // namespace
} // namespace kestrio
