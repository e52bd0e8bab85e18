// The built host agent and relay as an MCP client runs them: a home and runtime folder of their own, a
// session piped through the relay, with the host already running, started by the relay from the
// agent's registration, or not reachable at all.

#include "HostProtocol/BundleLayout.h"
#include "KestrioMCPCore/Server/JSONRPC.h"
#include "Platform/IpcConnection.h"
#include "Support/LogRecords.h"
#include "Support/ProcessState.h"
#include "Support/ProgramSession.h"
#include "Support/SpawnedProgram.h"
#include "Support/ThreadLimit.h"
#include "Support/WaitsFor.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrio {
namespace {

using Session = TestSupport::ProgramSession;
using TestSupport::allThreadsIn;
using TestSupport::processState;
using TestSupport::sleeps;
using TestSupport::waitsFor;

std::vector<Json::Value> parsedLines(const std::string& text) {
    std::vector<Json::Value> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        out.push_back(Json::parseContainer(line).value_or(Json::Value()));
    }
    return out;
}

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
    EXPECT_TRUE(waitsFor("the killed host to end", [pid] {
        const char state = processState(pid);
        return state == '\0' || state == 'Z';
    }));
}

// Stops the program, and waits until every thread of it has stopped: a signal only asks, and each
// thread stops on its own.
testing::AssertionResult hold(const TestSupport::SpawnedProgram& program) {
    ::kill(program.pid(), SIGSTOP);
    return waitsFor("a program to stop", [&] { return allThreadsIn(program.pid(), 'T'); });
}

void letGo(const TestSupport::SpawnedProgram& program) {
    if (program.pid() > 0) {
        ::kill(program.pid(), SIGCONT);
    }
}

std::size_t countOf(const std::vector<TestSupport::LogRecord>& records, const std::string& kind) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(),
                      [&](const TestSupport::LogRecord& record) { return record.kind == kind; }));
}

std::string toolsListRequest(int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/list"})" + "\n";
}

// A session of its own, a host agent in it, and a relay to it whose input and output are pipes of the
// test's: the test writes on a thread of its own and reads when it chooses. The host logs no bodies, so
// that its records stay small however large the lines. Either program can be held (stopped) and let go.
class PipedRelay {
public:
    PipedRelay() : host_(session.runningHost()) {
        if (host_) {
            relay_ = session.pipedRelay();
        }
    }
    ~PipedRelay() {
        if (host_) {
            letGo(*host_);
        }
        if (relay_) {
            letGo(*relay_);
        }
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
    std::vector<std::string> finish() {
        std::vector<std::string> answers;
        std::thread reader([&] {
            for (std::string line = relay_->readLine(); !line.empty(); line = relay_->readLine()) {
                answers.push_back(std::move(line));
            }
        });
        writer_.join();
        relay_->closeInput();
        reader.join();
        status = relay_->waitForExit();
        return answers;
    }

    TestSupport::SpawnedProgram& host() { return *host_; }
    TestSupport::SpawnedProgram& relay() { return *relay_; }

    const Session session{Session::Bodies::unlogged};
    int status = -1;

private:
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

// An update replaces the host's program file while the host runs, and a client starts a relay: it is
// served, by the new program, which it starts once the old host (a program its bundle no longer holds)
// has given the name up. A file that is only touched is still the program the host runs: the relay is
// served by the host it finds.
TEST(RelayProcess, ARelayStartedOnceTheHostsProgramIsReplacedIsServedByTheNewOne) {
    using Update = std::function<void(const std::string& host)>;
    const Update renameOver = [](const std::string& host) {
        std::filesystem::copy_file(KESTRIO_HOST_PROGRAM, host + ".new");
        std::filesystem::rename(host + ".new", host);
    };
    const struct {
        const char* name;
        Update update;
        bool replaced;
    } cases[] = {
        {"the new file renamed over the old one", renameOver, true},
        {"the old file kept under another name as well",
         [&](const std::string& host) {
             std::filesystem::create_hard_link(host, host + ".old");
             renameOver(host);
         },
         true},
        {"the file touched",
         [](const std::string& host) {
             std::filesystem::last_write_time(host,
                                              std::filesystem::last_write_time(host) + std::chrono::hours(1));
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Session session;
        // A bundle of the test's own: the built host and relay copied into its folder.
        const std::filesystem::path bundle = std::filesystem::path(session.home.path()) / "KestrioMCP.app";
        const std::string host = (bundle / BundleLayout::hostExecutable).string();
        const std::string relay = (bundle / BundleLayout::relayExecutable).string();
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(KESTRIO_HOST_PROGRAM, host);
        std::filesystem::copy_file(KESTRIO_RELAY_PROGRAM, relay);
        session.registerAgent(host);
        TestSupport::SpawnedProgram oldHost(host.c_str(), session.environment);
        ASSERT_TRUE(oldHost.started());
        ASSERT_TRUE(TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10)));
        test.update(host);

        const auto run = session.relay(std::string(initializeLine) + toolsListLine, relay);
        EXPECT_EQ(run.status, 0) << run.data;
        std::vector<Json::Value> answers = parsedLines(run.data);
        ASSERT_EQ(answers.size(), 2u) << run.data;
        EXPECT_EQ(answers[0]["result"]["serverInfo"]["name"], "kestrio-mcp");
        EXPECT_EQ(answers[1]["result"]["tools"].size(), 41u);

        if (!test.replaced) {
            const std::vector<TestSupport::LogRecord> records = TestSupport::logRecords(session.log.string());
            EXPECT_EQ(countOf(records, "LAUNCH"), 1u);
            EXPECT_EQ(countOf(records, "CONNECT"), 1u);
            continue;
        }
        // The old host, with no client left, has retired; the relay started the new one.
        const pid_t oldPid = oldHost.pid();
        EXPECT_EQ(oldHost.waitForExit(), 0);
        const std::vector<TestSupport::LogRecord> records = TestSupport::logRecords(session.log.string());
        EXPECT_EQ(countOf(records, "LAUNCH"), 2u);
        EXPECT_EQ(countOf(records, "RETIRE"), 1u);
        const pid_t newHost = launchedPid({records.rbegin(), records.rend()});
        ASSERT_GT(newHost, 0);
        EXPECT_NE(newHost, oldPid);
        endForeignHost(newHost);
    }
}

TEST(RelayProcess, WithNoHostAndNoRegistrationEveryRequestIsAnsweredHostUnreachable) {
    // Each says why nothing was started, and how to register this copy's agent.
    struct Case {
        std::optional<std::string> record;
        std::string saysFirst;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "host unreachable: no host agent is registered ("},
        // A record naming another program starts nothing either.
        {"/bin/true", "host unreachable: the host agent registered is another copy's, /bin/true ("},
    };
    const std::string advice = R"(; register it with scripts/run, or with ")";
    const std::string command = R"(/KestrioMCP.app/Contents/MacOS/KestrioMCP" --register-and-exit)";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.saysFirst);
        const Session session;
        if (test.record) {
            session.registerAgent(*test.record);
        }
        const auto run = session.relay(std::string(initializeLine) + initializedLine + toolsListLine);
        EXPECT_EQ(run.status, 1);
        std::vector<Json::Value> answers = parsedLines(run.data);
        ASSERT_EQ(answers.size(), 2u) << run.data;
        for (int index = 0; index < 2; ++index) {
            EXPECT_EQ(answers[index]["id"], index + 1);
            EXPECT_EQ(answers[index]["error"]["code"], -32603);
            const std::string message = answers[index]["error"]["message"].is_string()
                                            ? answers[index]["error"]["message"].get<std::string>()
                                            : "";
            EXPECT_TRUE(message.starts_with(test.saysFirst)) << message;
            EXPECT_NE(message.find(advice), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with(command)) << message;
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

// Relays whose input has ended while the host holds their requests: the host is killed, and each relay
// answers every request with the error and ends saying the host went away, whichever comes first, the
// end of its input or the report of its connection's end.
TEST(RelayProcess, RelaysWhoseHostIsKilledMidLoadAnswerEveryRequestAndEndWithStatusOne) {
    const Session session;
    TestSupport::SpawnedProgram host(KESTRIO_HOST_PROGRAM, session.environment);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(TestSupport::answersWithin(session.socketPath(), std::chrono::seconds(10)));
    constexpr int relayCount = 8;
    constexpr int requests = 20;
    std::vector<std::unique_ptr<TestSupport::SpawnedProgram>> relays;
    for (int index = 0; index < relayCount; ++index) {
        relays.push_back(std::make_unique<TestSupport::SpawnedProgram>(
            KESTRIO_RELAY_PROGRAM, session.environment, TestSupport::SpawnedProgram::Streams::piped));
        ASSERT_TRUE(relays.back()->write(initializeLine));
        ASSERT_NE(relays.back()->readLine().find(R"("serverInfo")"), std::string::npos);
    }

    ASSERT_TRUE(hold(host));
    std::string lines;
    for (int id = 2; id < 2 + requests; ++id) {
        lines += toolsListRequest(id);
    }
    for (const auto& relay : relays) {
        ASSERT_TRUE(relay->write(lines));
    }
    for (const auto& relay : relays) {
        ASSERT_TRUE(waitsFor("a relay to read its lines", [&] { return !relay->inputPending(); }));
        relay->closeInput();
    }
    ::kill(host.pid(), SIGKILL);

    for (int index = 0; index < relayCount; ++index) {
        SCOPED_TRACE(index);
        std::vector<Json::Value> answers;
        for (std::string line = relays[index]->readLine(); !line.empty(); line = relays[index]->readLine()) {
            answers.push_back(Json::parseContainer(line).value_or(Json::Value()));
        }
        EXPECT_EQ(relays[index]->waitForExit(), 1);
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(requests));
        for (int answer = 0; answer < requests; ++answer) {
            EXPECT_EQ(answers[answer]["id"], answer + 2);
            EXPECT_EQ(answers[answer]["error"]["code"], -32603) << answers[answer].dump().substr(0, 300);
        }
    }
}

TEST(RelayProcess, AClientThatPausesReadingLosesNoAnswer) {
    PipedRelay link;
    ASSERT_TRUE(link.connected());
    // Every answer to "tools/list" is the same list under its own id: the first is the pattern.
    ASSERT_TRUE(link.relay().write(toolsListRequest(2)));
    const std::string pattern = link.relay().readLine();
    ASSERT_EQ(Json::parseContainer(pattern).value_or(Json::Value())["result"]["tools"].size(), 41u)
        << pattern.substr(0, 300);
    const std::string patternId = R"("id":2,)";
    const std::size_t idAt = pattern.find(patternId);
    ASSERT_NE(idAt, std::string::npos) << pattern.substr(0, 300);

    // Requests whose answers come to many times what the relay and the host hold for a peer that does
    // not read. The relay is held once the host has them all, while the host answers: the answers wait
    // at the host until they fill its backlog, and it stops answering. Then the relay is let go, to a
    // client that reads nothing until the answers fill what the relay and the host may hold for it.
    std::string quoted;
    Json::appendString(quoted, pattern);
    const std::size_t frameBytes = quoted.size(); // an answer travels as a string
    const std::size_t backlogAnswers = Platform::IpcConnection::backlogBytes / frameBytes;
    const int requests = static_cast<int>(5 * backlogAnswers / 2);
    std::string lines;
    for (int id = 3; id < 3 + requests; ++id) {
        lines += toolsListRequest(id);
    }
    TestSupport::LogTail log(link.session.log.string());
    const std::size_t all = 2 + static_cast<std::size_t>(requests);
    link.writeInBackground(std::move(lines));
    ASSERT_TRUE(waitsFor("the host to receive every request", [&] { return log.count("REQUEST") == all; }));
    ASSERT_TRUE(hold(link.relay()));
    const std::size_t answeredBeforeTheHold = log.count("RESPONSE");
    ASSERT_TRUE(
        TestSupport::goesQuiet("the host", {link.host().pid()}, [&] { return log.count("RESPONSE"); }));
    const std::size_t answered = log.count("RESPONSE");
    EXPECT_EQ(log.count("DISCONNECT"), 0u);
    // Unless the test was too slow to hold the relay before the host had answered most requests.
    if (all - answeredBeforeTheHold > backlogAnswers * 5 / 4) {
        EXPECT_LT(answered, all) << "the host went on answering a relay that reads nothing";
    } else {
        std::cerr << "note: the check that the host stops answering was skipped: it had answered "
                  << answeredBeforeTheHold << " of " << all << " requests before the relay was held\n";
    }
    // Let go to a client that still reads nothing, the relay takes answers up to its bound and the host
    // fills its backlog again behind it: then both stop, far short of every answer.
    letGo(link.relay());
    ASSERT_TRUE(TestSupport::goesQuiet("the relay and the host", {link.relay().pid(), link.host().pid()},
                                       [&] { return log.count("RESPONSE"); }));
    EXPECT_EQ(log.count("DISCONNECT"), 0u);
    EXPECT_LT(log.count("RESPONSE"), all)
        << "the relay went on taking answers for a client that reads nothing";

    const std::vector<std::string> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(requests));
    for (int index = 0; index < requests; ++index) {
        std::string expected = pattern;
        expected.replace(idAt, patternId.size(), R"("id":)" + std::to_string(index + 3) + ",");
        ASSERT_TRUE(answers[index] == expected)
            << "answer " << index << ": " << answers[index].substr(0, 300);
    }
}

TEST(RelayProcess, LargeRequestsToAHostThatIsHeldUpAreAllAnswered) {
    PipedRelay link;
    ASSERT_TRUE(link.connected());

    // Lines of 1.5 MiB arrive while the host reads nothing. Each is control characters, which a frame
    // escapes six times over: were the relay to pass them all on at once, the frames of all but the last
    // two would already be more than its connection lets wait. The host answers each with a parse
    // error; the relay, were the connection to end, with nothing.
    constexpr std::size_t lineBytes = 3 << 19;
    constexpr int requests =
        static_cast<int>(Platform::IpcConnection::maxOutgoingBytes / (6 * lineBytes)) + 3;
    const std::string lines = [] {
        std::string line(lineBytes, '\x01');
        line.back() = '\n';
        std::string all;
        for (int index = 0; index < requests; ++index) {
            all += line;
        }
        return all;
    }();
    ASSERT_TRUE(hold(link.host()));
    link.writeInBackground(lines);
    // The host is let go once the relay has taken every line, or has stopped taking them: its input is
    // full while every thread of it sleeps.
    int stoppedChecks = 0;
    ASSERT_TRUE(waitsFor("the relay to take every line or stop taking them", [&] {
        const bool stopped = link.relay().inputFull() && sleeps(link.relay().pid());
        stoppedChecks = stopped ? stoppedChecks + 1 : 0;
        return link.written() || stoppedChecks == 3;
    }));
    letGo(link.host());

    const std::vector<std::string> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(requests));
    for (const std::string& answer : answers) {
        EXPECT_EQ(Json::parseContainer(answer).value_or(Json::Value())["error"]["code"],
                  JSONRPC::parseErrorCode)
            << answer.substr(0, 300);
    }
}

TEST(RelayProcess, LinesAndAnswersThatGrowWhenEscapedStillTravel) {
    PipedRelay link;
    ASSERT_TRUE(link.connected());

    // A line of 3 MiB of control characters, 18 MiB once escaped into a frame, and an answer that
    // quotes 2.1 MB of "/" escaped three times over, 16.8 MB in its frame.
    const std::string target(2'100'000, '/');
    link.writeInBackground(
        std::string(3 << 20, '\x01') + "\n" +
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"open","arguments":{"target":")" +
        target + "\"}}}\n");
    const std::vector<std::string> answers = link.finish();
    EXPECT_EQ(link.status, 0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Json::parseContainer(answers[0]).value_or(Json::Value())["error"]["code"],
              JSONRPC::parseErrorCode)
        << answers[0].substr(0, 300);
    Json::Value opened = Json::parseContainer(answers[1]).value_or(Json::Value());
    EXPECT_EQ(opened["id"], 3) << answers[1].substr(0, 300);
    const Json::Value& text = opened["result"]["content"][0]["text"];
    ASSERT_TRUE(text.is_string()) << answers[1].substr(0, 300);
    EXPECT_EQ(Json::parseContainer(text.get_ref<const std::string&>()).value_or(Json::Value())["target"],
              target);
}

// A host at its thread limit (12 relays under a limit of 40 threads, say) refuses the client it cannot
// start threads for, and serves the others as before.
TEST(RelayProcess, AClientTheHostCannotStartThreadsForIsRefusedAndTheOthersAreServed) {
    const std::optional<std::string> notRun = TestSupport::ThreadLimit::runInChild([] {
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
    if (notRun) {
        GTEST_SKIP() << *notRun;
    }
}

} // namespace
} // namespace kestrio
