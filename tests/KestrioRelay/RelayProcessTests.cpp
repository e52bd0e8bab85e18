// The built host agent and relay as an MCP client runs them: a home and runtime folder of their own, a
// session piped through the relay, with the host already running, started by the relay from the
// agent's registration, or not reachable at all.

#include "HostProtocol/AgentRegistration.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "KestrioMCPCore/Server/JSONRPC.h"
#include "KestrioRelay/RelaySession.h"
#include "Platform/IpcConnection.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Support/LogRecords.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThreadLimit.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrio {
namespace {

std::vector<Json::Value> parsedLines(const std::string& text) {
    std::vector<Json::Value> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        out.push_back(Json::parseContainer(line).value_or(Json::Value()));
    }
    return out;
}

// A home, runtime folder and debug log of the test's own: the environment the programs run in.
struct Session {
    Session() {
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

    // Runs the relay with `lines` as its input, in this environment only.
    Platform::CommandRunner::Captured relay(const std::string& lines) const {
        const std::string input = home.write("session", lines);
        std::string command = "exec env -i";
        for (const std::string& variable : environment) {
            command += " '" + variable + "'";
        }
        command += " \"$0\" < \"$1\"";
        return Platform::PosixCommandRunner().runCapturing(
            "/bin/sh", {"-c", command, KESTRIO_RELAY_PROGRAM, input}, false, 30);
    }

    // The log's records once one of `kind` is there (the host writes each as it happens; the limit is
    // for a machine that is busy or sanitized).
    std::vector<TestSupport::LogRecord> recordsOnceThereIs(const std::string& kind) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::vector<TestSupport::LogRecord> records = TestSupport::logRecords(log.string());
            const bool found =
                std::any_of(records.begin(), records.end(),
                            [&](const TestSupport::LogRecord& record) { return record.kind == kind; });
            if (found || std::chrono::steady_clock::now() > end) {
                return records;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const TestSupport::TemporaryFolder home;
    const std::filesystem::path runtime = std::filesystem::path(home.path()) / "run";
    const std::filesystem::path log = std::filesystem::path(home.path()) / "host.log";
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + home.path(),
        "KESTRIO_LOG_PATH=" + log.string(), "KESTRIO_LOG_BODIES=1"};
};

constexpr const char* initializeLine =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
    "\n";
constexpr const char* initializedLine = R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                                        "\n";
constexpr const char* toolsListLine = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                                      "\n";

// The process id a host wrote in its "LAUNCH" record ("host <identity> pid=<n>"), or 0.
pid_t launchedPid(const std::vector<TestSupport::LogRecord>& records) {
    for (const TestSupport::LogRecord& record : records) {
        const std::size_t at = record.body.rfind("pid=");
        if (record.kind == "LAUNCH" && at != std::string::npos) {
            return static_cast<pid_t>(std::stol(record.body.substr(at + 4)));
        }
    }
    return 0;
}

// Ends a host the test did not start itself: it is no child of the test's, so it is waited for by
// watching its process go (or stay behind only as a zombie of whoever adopted it).
void endForeignHost(pid_t pid) {
    ::kill(pid, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string ignored;
        std::string name;
        std::string state;
        if (!(stat >> ignored >> name >> state) || state == "Z") {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Whether `condition` came true within a generous limit, checked every few milliseconds.
bool becomesTrue(const std::function<bool()>& condition,
                 std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::size_t countOf(const std::vector<TestSupport::LogRecord>& records, const std::string& kind) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(),
                      [&](const TestSupport::LogRecord& record) { return record.kind == kind; }));
}

std::string toolsListRequest(int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/list"})" + "\n";
}

// A host agent of the session, and a relay to it whose input and output are pipes of the test's: the
// test writes on a thread of its own and reads when it chooses. The host logs no bodies, so that its
// records stay small however large the lines. The host can be held (stopped) and let go.
class PipedRelay {
public:
    explicit PipedRelay(const Session& session) : environment_(session.environment) {
        // A relay that ends before it has read everything fails the writes instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        std::replace(environment_.begin(), environment_.end(), std::string("KESTRIO_LOG_BODIES=1"),
                     std::string("KESTRIO_LOG_BODIES=0"));
        host_ = std::make_unique<TestSupport::SpawnedProgram>(KESTRIO_HOST_PROGRAM, environment_);
        if (host_->started() && TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10))) {
            relay_ = std::make_unique<TestSupport::SpawnedProgram>(
                KESTRIO_RELAY_PROGRAM, environment_, TestSupport::SpawnedProgram::Streams::piped);
        }
    }
    ~PipedRelay() {
        letHostGo();
        if (writer_.joinable()) {
            // A writer still blocked on the relay's input returns once the relay has gone.
            if (relay_->pid() > 0) {
                ::kill(relay_->pid(), SIGKILL);
            }
            writer_.join();
        }
    }

    // Whether the relay is connected: it answered an initialize.
    bool connected() {
        return relay_ && relay_->write(initializeLine) &&
               relay_->readLine().find(R"("serverInfo")") != std::string::npos;
    }

    void holdHost() { signalHost(SIGSTOP); }
    void letHostGo() { signalHost(SIGCONT); }

    // Writes `lines` to the relay on a thread of its own.
    void writeInBackground(std::string lines) {
        writer_ = std::thread([this, lines = std::move(lines)] {
            relay_->write(lines);
            written_ = true;
        });
    }
    bool written() const { return written_; }

    // Ends the relay's input once everything is written, reads its answers to the end of its output,
    // and waits for it to end.
    std::vector<Json::Value> finish() {
        std::vector<Json::Value> answers;
        std::thread reader([&] {
            for (std::string line = relay_->readLine(); !line.empty(); line = relay_->readLine()) {
                answers.push_back(Json::parseContainer(line).value_or(Json::Value()));
            }
        });
        writer_.join();
        relay_->closeInput();
        reader.join();
        status = relay_->waitForExit();
        return answers;
    }

    TestSupport::SpawnedProgram& relay() { return *relay_; }

    int status = -1;

private:
    void signalHost(int signal) {
        if (host_->pid() > 0) {
            ::kill(host_->pid(), signal);
        }
    }

    std::vector<std::string> environment_;
    std::unique_ptr<TestSupport::SpawnedProgram> host_;
    std::unique_ptr<TestSupport::SpawnedProgram> relay_;
    std::thread writer_;
    std::atomic<bool> written_{false};
};

TEST(RelayProcess, ASessionThroughTheRelayReachesTheHostsFullServer) {
    const Session session;
    const TestSupport::SpawnedProgram host(KESTRIO_HOST_PROGRAM, session.environment);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10)));

    const auto run = session.relay(
        std::string(initializeLine) + initializedLine + toolsListLine +
        // The centre of the calculator's "7" key, through the wrapper the host puts around the tool.
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"click_point","arguments":{"x":117,"y":245}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"screenshot_app_window","arguments":{"appMatch":"calculator"}}})"
        "\n");
    EXPECT_EQ(run.status, 0);

    const std::vector<Json::Value> answers = parsedLines(run.data);
    ASSERT_EQ(answers.size(), 4u) << run.data;
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(answers[0]["result"]["serverInfo"]["name"], "kestrio-mcp");
    EXPECT_EQ(answers[1]["id"], 2);
    EXPECT_EQ(answers[1]["result"]["tools"].size(), 41u);
    EXPECT_EQ(answers[2]["id"], 3);
    const Json::Value clicked =
        Json::parseContainer(answers[2]["result"]["content"][0]["text"].get<std::string>())
            .value_or(Json::Value());
    EXPECT_EQ(clicked["ok"], true) << answers[2].dump();
    // The host writes real PNG files.
    const Json::Value shot =
        Json::parseContainer(answers[3]["result"]["content"][0]["text"].get<std::string>())
            .value_or(Json::Value());
    ASSERT_EQ(shot["succeeded"], 1) << answers[3].dump();
    std::ifstream png(shot["screenshots"][0]["path"].get<std::string>(), std::ios::binary);
    std::string signature(8, '\0');
    png.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");

    // The relay's end is seen a moment after its exit.
    std::vector<std::string> kinds;
    for (const TestSupport::LogRecord& record : session.recordsOnceThereIs("DISCONNECT")) {
        kinds.push_back(record.kind);
    }
    // Each line's record is written as it arrives, each answer's as it is made: the five of each may
    // interleave.
    ASSERT_EQ(kinds.size(), 13u);
    EXPECT_EQ(kinds.front(), "LAUNCH");
    EXPECT_EQ(kinds[1], "CONNECT");
    EXPECT_EQ(kinds.back(), "DISCONNECT");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "REQUEST"), 5);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "RESPONSE"), 5);
}

TEST(RelayProcess, WithNoHostRunningTheRelayStartsTheRegisteredOneOnItsOwn) {
    const Session session;
    session.registerAgent(std::filesystem::canonical(KESTRIO_HOST_PROGRAM).string());

    const auto run = session.relay(std::string(initializeLine) + toolsListLine);
    const pid_t host = launchedPid(session.recordsOnceThereIs("LAUNCH"));
    EXPECT_EQ(run.status, 0) << run.data;
    const std::vector<Json::Value> answers = parsedLines(run.data);
    ASSERT_EQ(answers.size(), 2u) << run.data;
    EXPECT_EQ(answers[0]["result"]["serverInfo"]["name"], "kestrio-mcp");
    EXPECT_EQ(answers[1]["result"]["tools"].size(), 41u);

    // Started detached: alive after the relay has gone, in a session of its own.
    ASSERT_GT(host, 0);
    EXPECT_EQ(::kill(host, 0), 0);
    EXPECT_NE(::getsid(host), ::getsid(0));
    endForeignHost(host);
}

TEST(RelayProcess, WithNoHostAndNoRegistrationEveryRequestIsAnsweredHostUnreachable) {
    const Session session;
    // A record naming another program starts nothing either.
    for (const bool foreignRecord : {false, true}) {
        SCOPED_TRACE(foreignRecord);
        if (foreignRecord) {
            session.registerAgent("/bin/true");
        }
        const auto run = session.relay(std::string(initializeLine) + initializedLine + toolsListLine);
        EXPECT_EQ(run.status, 1);
        const std::vector<Json::Value> answers = parsedLines(run.data);
        ASSERT_EQ(answers.size(), 2u) << run.data;
        for (int index = 0; index < 2; ++index) {
            EXPECT_EQ(answers[index]["id"], index + 1);
            EXPECT_EQ(answers[index]["error"]["code"], -32603);
            EXPECT_TRUE(
                answers[index]["error"]["message"].get<std::string>().starts_with("host unreachable: "))
                << answers[index].dump();
        }
        EXPECT_TRUE(TestSupport::logRecords(session.log.string()).empty());
    }
}

// Runs a relay on the lines with an output nobody reads (its reader closed before it starts); its wait
// status, or -1 when it could not be started.
int statusOfARelayWhoseOutputHasGone(const Session& session, const std::string& lines) {
    const std::string input = session.home.write("session", lines);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return -1;
    }
    ::close(output[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const pid_t relay = TestSupport::spawnProgram(KESTRIO_RELAY_PROGRAM, session.environment, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    int status = 0;
    return relay > 0 && ::waitpid(relay, &status, 0) == relay ? status : -1;
}

TEST(RelayProcess, ARelayWhoseOutputHasGoneEndsWithStatusOneRatherThanBySignal) {
    const Session session;
    const int status = statusOfARelayWhoseOutputHasGone(session, std::string(initializeLine) + toolsListLine);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(RelayProcess, ARelayWhoseOutputHasGonePassesNothingOnToTheHost) {
    const Session session;
    const TestSupport::SpawnedProgram host(KESTRIO_HOST_PROGRAM, session.environment);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10)));
    // A thousand key presses for a client that will see none of their answers.
    std::string lines = initializeLine;
    for (int id = 2; id <= 1001; ++id) {
        lines += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                 R"(,"method":"tools/call","params":{"name":"key","arguments":{"keys":"a"}}})"
                 "\n";
    }
    const int status = statusOfARelayWhoseOutputHasGone(session, lines);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::vector<TestSupport::LogRecord> records = session.recordsOnceThereIs("DISCONNECT");
    EXPECT_EQ(countOf(records, "DISCONNECT"), 1u);
    EXPECT_EQ(countOf(records, "REQUEST"), 0u);
}

TEST(RelayProcess, AClientThatPausesReadingLosesNoAnswer) {
    const Session session;
    PipedRelay link(session);
    ASSERT_TRUE(link.connected());
    ASSERT_TRUE(link.relay().write(toolsListRequest(1)));
    const std::size_t answerBytes = link.relay().readLine().size();

    // Held while the relay passes every request on, then let go: answers of many times what any queue
    // holds come back at once, to a client that reads none of them yet.
    constexpr int requests = 3000;
    link.holdHost();
    std::string lines;
    for (int id = 2; id < 2 + requests; ++id) {
        lines += toolsListRequest(id);
    }
    link.writeInBackground(lines);
    ASSERT_TRUE(becomesTrue([&] { return link.written() && !link.relay().inputPending(); }));
    link.letHostGo();
    // The client starts reading only once the host has made more answers than the relay lets wait and
    // half as many as its side of the connection does (an answer grows as its frame escapes it): both
    // have stopped taking more. Or once the host has given the connection up.
    const std::size_t held =
        (RelaySession::maxInFlightBytes + Platform::IpcConnection::backlogBytes / 2) / answerBytes;
    ASSERT_TRUE(becomesTrue([&] {
        const std::vector<TestSupport::LogRecord> records = TestSupport::logRecords(session.log.string());
        return countOf(records, "DISCONNECT") > 0 || countOf(records, "RESPONSE") >= 2 + held;
    }));

    const std::vector<Json::Value> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(requests));
    for (int index = 0; index < requests; ++index) {
        const Json::Value& answer = answers[index];
        ASSERT_TRUE(answer.value("id", 0) == index + 2 && answer.contains("result") &&
                    answer["result"].value("tools", Json::Value::array()).size() == 41u)
            << answer.dump().substr(0, 300);
    }
}

TEST(RelayProcess, LargeRequestsToAHostThatIsHeldUpAreAllAnswered) {
    const Session session;
    PipedRelay link(session);
    ASSERT_TRUE(link.connected());

    // Eight requests of 9 MiB each arrive while the host reads nothing.
    constexpr int requests = 8;
    const std::string padding(9 << 20, 'x');
    std::string lines;
    for (int id = 2; id < 2 + requests; ++id) {
        lines += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping","params":{"pad":")" +
                 padding + "\"}}\n";
    }
    link.holdHost();
    link.writeInBackground(std::move(lines));
    // The host is let go once the relay has taken every line, or has stopped taking them: its input
    // has stayed full for a while.
    int fullChecks = 0;
    ASSERT_TRUE(becomesTrue([&] {
        fullChecks = link.relay().inputFull() ? fullChecks + 1 : 0;
        return link.written() || fullChecks > 60;
    }));
    link.letHostGo();

    const std::vector<Json::Value> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(requests));
    for (int index = 0; index < requests; ++index) {
        EXPECT_EQ(answers[index], Json::parseContainer(R"({"jsonrpc":"2.0","id":)" +
                                                       std::to_string(index + 2) + R"(,"result":{}})")
                                      .value())
            << answers[index].dump();
    }
}

TEST(RelayProcess, LinesAndAnswersThatGrowWhenEscapedStillTravel) {
    const Session session;
    PipedRelay link(session);
    ASSERT_TRUE(link.connected());

    // Each "/" is escaped on its way: a line of 9 MiB of them, and an answer that quotes 2 MB of them
    // twice escaped.
    const std::string target(2'100'000, '/');
    link.writeInBackground(
        std::string(9 << 20, '/') + "\n" +
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"open","arguments":{"target":")" +
        target + "\"}}}\n");
    const std::vector<Json::Value> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["error"]["code"], JSONRPC::parseErrorCode) << answers[0].dump().substr(0, 300);
    EXPECT_EQ(answers[1]["id"], 3) << answers[1].dump().substr(0, 300);
    ASSERT_TRUE(answers[1]["result"]["content"][0]["text"].is_string()) << answers[1].dump().substr(0, 300);
    const Json::Value opened =
        Json::parseContainer(answers[1]["result"]["content"][0]["text"].get<std::string>())
            .value_or(Json::Value());
    EXPECT_EQ(opened["target"], target);
}

// A host at its thread limit (12 relays under a limit of 40 threads, say) refuses the client it cannot
// start threads for, and serves the others as before.
TEST(RelayProcess, AClientTheHostCannotStartThreadsForIsRefusedAndTheOthersAreServed) {
    TestSupport::ThreadLimit::runInChild([] {
        const Session session;
        TestSupport::SpawnedProgram host(KESTRIO_HOST_PROGRAM, session.environment);
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10)));
        TestSupport::SpawnedProgram first(KESTRIO_RELAY_PROGRAM, session.environment,
                                          TestSupport::SpawnedProgram::Streams::piped);
        ASSERT_TRUE(first.write(std::string(initializeLine) + toolsListLine));
        // Each answer read as one line: nothing once the relay has ended.
        const auto nextAnswer = [&first] {
            return Json::parseContainer(first.readLine()).value_or(Json::Value());
        };
        EXPECT_EQ(nextAnswer()["id"], 1);
        EXPECT_EQ(nextAnswer()["id"], 2);

        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(host.pid(), true));
        const auto refused = session.relay(std::string(initializeLine) + toolsListLine);
        EXPECT_EQ(refused.status, 1);
        const std::vector<Json::Value> unreachable = parsedLines(refused.data);
        ASSERT_EQ(unreachable.size(), 2u) << refused.data;
        EXPECT_EQ(unreachable[0]["error"]["code"], -32603);
        EXPECT_EQ(::waitpid(host.pid(), nullptr, WNOHANG), 0) << "the host has ended";
        ASSERT_TRUE(first.write(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
                                "\n"));
        const Json::Value listed = nextAnswer();
        EXPECT_EQ(listed["id"], 3);
        EXPECT_EQ(listed["result"]["tools"].size(), 41u) << listed.dump();

        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(host.pid(), false));
        const auto later = session.relay(std::string(initializeLine) + toolsListLine);
        EXPECT_EQ(later.status, 0) << later.data;
        EXPECT_EQ(parsedLines(later.data).size(), 2u);
    });
}

} // namespace
} // namespace kestrio
