// The built host agent with a peer that talks to it directly, in a home of its own. This program is the
// control app of an app bundle of its own (see tests/CMakeLists.txt), beside the bundle's copy of the
// host, which admits it as a client. It speaks the IPC connection's frames on the host's socket itself,
// so it writes calls for as long as the host takes them and reads answers only when the test does.

#include "HostKit/MCPHostService.h"
#include "HostProtocol/MCPProtocol.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Support/LogRecords.h"
#include "Support/PaddedPing.h"
#include "Support/ProcessState.h"
#include "Support/ProgramSession.h"
#include "Support/RawClient.h"
#include "Support/ServedCalls.h"
#include "Support/WaitsFor.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace kestrio {
namespace {

using Session = TestSupport::ProgramSession;

// One connection to the host's socket in the IPC connection's frames: a hello that exports nothing,
// then calls of the host's "handle", each written whole however long the host takes to read it. Nothing
// is read but by `nextAnswer`. One thread writes (the calls of `callInBackground` on a thread of their
// own), one reads.
class FramedPeer {
public:
    // One answer to a call: the call's id (0 once the connection has ended) and the line answered ("" for
    // no line, or a call that failed).
    struct Answer {
        std::uint64_t id = 0;
        std::string line;
    };

    explicit FramedPeer(const std::string& socketPath)
        : client_(socketPath), connected_(client_.connected() && client_.sendHello()) {}
    ~FramedPeer() {
        client_.hangUp(); // a write still waiting for the host returns
        if (writer_.joinable()) {
            writer_.join();
        }
    }
    FramedPeer(const FramedPeer&) = delete;
    FramedPeer& operator=(const FramedPeer&) = delete;

    bool connected() const { return connected_; }

    // Writes the call of `handle` with `line`; false once the connection has failed.
    bool call(std::uint64_t id, const std::string& line) {
        return client_.sendMessage({{"type", "call"},
                                    {"id", id},
                                    {"selector", std::string(MCPProtocol::handleSelector)},
                                    {"arguments", Json::Value::array({line})}});
    }

    // Makes `count` calls on a thread of their own, with ids from `firstId` and the lines `lineOf` makes
    // of them.
    void callInBackground(std::uint64_t firstId, std::uint64_t count,
                          std::function<std::string(std::uint64_t id)> lineOf) {
        writer_ = std::thread([this, firstId, count, lineOf = std::move(lineOf)] {
            for (std::uint64_t id = firstId; id < firstId + count; ++id) {
                if (!call(id, lineOf(id))) {
                    return;
                }
            }
            calledAll_ = true;
        });
    }
    // Waits for the calls of `callInBackground` to be written, or to fail: whether they were all written.
    bool awaitCalls() {
        writer_.join();
        return calledAll_;
    }
    bool calledAll() const { return calledAll_; }

    // Whether the socket takes nothing more for now: the host has yet to read what waits in it.
    bool full() const { return !client_.writable(); }

    // The next answer, read as far as it takes.
    Answer nextAnswer() {
        for (;;) {
            std::optional<Json::Value> message = client_.receiveMessage();
            if (!message || !message->is_object()) {
                return {};
            }
            if (message->value("type", "") != "hello") {
                const Json::Value& value = (*message)["value"];
                return {message->value("id", std::uint64_t{0}),
                        value.is_string() ? value.get<std::string>() : ""};
            }
        }
    }

private:
    TestSupport::RawClient client_;
    const bool connected_;
    std::thread writer_;
    std::atomic<bool> calledAll_{false};
};

// As long as a tool may wait.
constexpr auto holdMs = static_cast<std::int64_t>(ToolTimeout::maxSeconds * 1000);

struct FloodCase {
    const char* name;
    std::size_t lineBytes; // of each request
};

void PrintTo(const FloodCase& flood, std::ostream* out) {
    *out << flood.name;
}

class HeldUpQueue : public ::testing::TestWithParam<FloodCase> {};

// A peer whose requests queue up behind one that runs long, and that sends on without reading: once
// the queue holds what its bound lets wait, the host reads no more of it, and the peer's writes wait at
// its socket, however much more it has to send. Once the queue moves, every request is answered.
TEST_P(HeldUpQueue, StopsTheHostReadingAPeerThatSendsOnAndEveryRequestIsAnsweredOnceItMoves) {
    const RequestQueueBound bound;
    const std::size_t lineBytes = GetParam().lineBytes;
    const Session session(Session::Bodies::unlogged);
    const std::unique_ptr<TestSupport::SpawnedProgram> host = session.runningHost();
    ASSERT_TRUE(host);
    FramedPeer control(session.socketPath());
    FramedPeer peer(session.socketPath());
    ASSERT_TRUE(control.connected());
    ASSERT_TRUE(peer.connected());

    // The peer's first request waits for the calculator's "7" key to go, which it does only once the
    // control connection has quit the calculator: the requests after it wait in the queue meanwhile.
    ASSERT_TRUE(control.call(1, TestSupport::toolCallLine(1, "list_running_apps", Json::Value::object())));
    const std::int64_t calculator =
        TestSupport::runningPids(TestSupport::toolTextOf(control.nextAnswer().line))["Calculator"];
    ASSERT_GT(calculator, 0);
    TestSupport::LogTail log(session.log.string());
    const std::size_t readBefore = log.count("REQUEST");
    ASSERT_TRUE(peer.call(
        1,
        TestSupport::toolCallLine(
            1, "wait_for",
            {{"pid", calculator}, {"mode", "disappears"}, {"titleContains", "7"}, {"timeoutMs", holdMs}})));
    // Four times what the queue may hold.
    const std::size_t held = std::min(bound.requests, bound.bytes / lineBytes);
    const std::uint64_t requests = 4 * held;
    peer.callInBackground(2, requests, [lineBytes](std::uint64_t id) {
        return TestSupport::paddedPing(static_cast<int>(id), lineBytes);
    });

    // The host has stopped reading once three looks in a row found the socket full and every thread of
    // the host asleep.
    int stoppedLooks = 0;
    ASSERT_TRUE(TestSupport::waitsFor("the host to read every request or stop reading them", [&] {
        stoppedLooks = peer.full() && TestSupport::sleeps(host->pid()) ? stoppedLooks + 1 : 0;
        return peer.calledAll() || stoppedLooks == 3;
    }));
    EXPECT_FALSE(peer.calledAll()) << "the host read every request while they waited";
    // The running request, those the bound lets wait and the one beyond it that stops the reading.
    EXPECT_LE(log.count("REQUEST") - readBefore, 1 + held + 1);

    ASSERT_TRUE(control.call(2, TestSupport::toolCallLine(2, "kill", {{"identity", "Calculator"}})));
    EXPECT_EQ(TestSupport::toolTextOf(control.nextAnswer().line)["success"], true);
    const FramedPeer::Answer waited = peer.nextAnswer();
    EXPECT_EQ(waited.id, 1u);
    // Rather than the wait running out before the test had looked.
    EXPECT_EQ(TestSupport::toolTextOf(waited.line)["satisfied"], true) << waited.line;
    for (std::uint64_t id = 2; id < 2 + requests; ++id) {
        const FramedPeer::Answer answer = peer.nextAnswer();
        ASSERT_EQ(answer.id, id);
        ASSERT_EQ(Json::parseContainer(answer.line).value_or(Json::Value()),
                  Json::Value({{"jsonrpc", "2.0"}, {"id", id}, {"result", Json::Value::object()}}))
            << answer.line;
    }
    EXPECT_TRUE(peer.awaitCalls());
}

// Lines of 1 MiB fill the queue's bytes first; lines of 1 KiB its count, 4,096 of them 4 MiB.
INSTANTIATE_TEST_SUITE_P(
    DirectPeer, HeldUpQueue,
    ::testing::Values(FloodCase{"ByBytes", RequestQueueBound().bytes / 16},
                      FloodCase{"ByCount", RequestQueueBound().bytes / RequestQueueBound().requests / 4}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrio
