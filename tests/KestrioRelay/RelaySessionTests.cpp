#include "KestrioRelay/RelaySession.h"

#include "KestrioMCPCore/Server/MCPServer.h"
#include "Support/Gate.h"
#include "Support/HostRig.h"
#include "Support/ScriptedTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::Gate;
using TestSupport::HostRig;
using TestSupport::Notes;

// A relay session over a connection to the rig's host, as the relay's main wires it, writing its
// answers to `written`.
struct Relay {
    explicit Relay(HostRig& rig) : connection(rig.connect([this] { ended.add("ended"); })) {}
    // The connection ends before the relay goes, so its end is never reported to a relay that has gone.
    ~Relay() {
        connection->invalidate();
        EXPECT_TRUE(ended.waitFor(1));
    }

    Notes written;
    Notes ended;
    std::shared_ptr<Platform::IpcConnection> connection;
    RelaySession session{
        [this](std::string line, RelaySession::Answered answered, RelaySession::Failed failed) {
            MCPProtocol::hostProxy(connection->remoteProxy(MCPProtocol::hostInterfaceName, std::move(failed)))
                ->handle(std::move(line), std::move(answered));
        },
        [this](std::string_view answer) {
            written.add(std::string(answer));
            return true;
        }};
};

Json::Value parsed(const std::string& text) {
    return Json::parseContainer(text).value_or(Json::Value());
}

TEST(RelaySession, LinesReachTheHostAndItsAnswersComeBackInTheOrderOfTheLines) {
    HostRig rig;
    Relay relay(rig);

    relay.session.submit(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    relay.session.submit(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    relay.session.submit(R"({"jsonrpc":"2.0","id":"two","method":"tools/list"})");
    relay.session.answerInTurn(MCPServer::parseErrorAnswer());
    relay.session.submit(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
    relay.session.waitForAnswers();

    const std::vector<std::string> written = relay.written.all();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(parsed(written[0]), parsed(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
    EXPECT_EQ(parsed(written[1])["id"], "two");
    EXPECT_FALSE(parsed(written[1])["result"]["tools"].empty());
    EXPECT_EQ(written[2], MCPServer::parseErrorAnswer());
    EXPECT_EQ(parsed(written[3]), parsed(R"({"jsonrpc":"2.0","id":3,"result":{}})"));
    EXPECT_TRUE(relay.ended.all().empty());
}

TEST(RelaySession, ALostHostAnswersEveryWaitingRequestWithAnErrorAndTheRelayDoesNotHang) {
    Gate gate;
    Notes entered;
    auto hold = std::make_shared<TestSupport::ScriptedTool>("hold", std::vector<std::string>{},
                                                            [&](const Json::Value&) {
                                                                entered.add("hold");
                                                                gate.pass();
                                                                return std::string("held");
                                                            });
    HostRig rig([&](const HostContext&) { return MCPServer(ToolList{hold}); });
    Relay relay(rig);

    relay.session.submit(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"hold","arguments":{}}})");
    relay.session.submit(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
    relay.session.submit(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    ASSERT_TRUE(entered.waitFor(1));
    rig.accepted().front()->invalidate();
    ASSERT_TRUE(relay.ended.waitFor(1));
    relay.session.waitForAnswers();

    // Only the requests with an id are answered, each with the relay's own error.
    const std::vector<std::string> written = relay.written.all();
    ASSERT_EQ(written.size(), 2u);
    for (std::size_t index = 0; index < written.size(); ++index) {
        const Json::Value answer = parsed(written[index]);
        EXPECT_EQ(answer["id"], index + 1);
        EXPECT_EQ(answer["error"]["code"], RelaySession::failureCode);
        EXPECT_TRUE(
            answer["error"]["message"].get<std::string>().starts_with(RelaySession::unreachablePrefix))
            << written[index];
    }
    gate.open(); // the host's queue drains; its late answer goes nowhere
}

std::string pingLine(int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})";
}

// A session whose lines the test answers itself: each line forwarded is noted and its answer kept for
// the test to give; answers longer than `heldLength` wait at `output` before they are written.
struct ManualRelay {
    static constexpr std::size_t heldLength = 1 << 20;

    RelaySession::Answered answerOf(std::size_t index) {
        std::lock_guard lock(mutex);
        return answers.at(index);
    }

    Gate output;
    Notes forwarded;
    Notes written;
    std::mutex mutex;
    std::vector<RelaySession::Answered> answers;
    RelaySession session{[this](std::string line, RelaySession::Answered answered, RelaySession::Failed) {
                             {
                                 std::lock_guard lock(mutex);
                                 answers.push_back(std::move(answered));
                             }
                             forwarded.add(std::to_string(line.size()));
                         },
                         [this](std::string_view answer) {
                             if (answer.size() > heldLength) {
                                 output.pass();
                             }
                             written.add(std::string(answer.substr(0, 64)));
                             return true;
                         }};
};

TEST(RelaySession, AnswersAreTakenWhileTheOutputIsHeldUpAndWrittenInOrderOnceItMoves) {
    ManualRelay relay;
    for (int id = 1; id <= 3; ++id) {
        relay.session.submit(pingLine(id));
    }
    ASSERT_TRUE(relay.forwarded.waitFor(3));
    // The first answer cannot be written yet; the host's thread hands over all three all the same.
    const std::string large(ManualRelay::heldLength + 1, 'a');
    Notes delivered;
    std::thread host([&] {
        for (std::size_t index = 0; index < 3; ++index) {
            relay.answerOf(index)(index == 0 ? large : "answer " + std::to_string(index));
            delivered.add("delivered");
        }
    });
    EXPECT_TRUE(delivered.waitFor(3));
    EXPECT_TRUE(relay.written.all().empty());
    relay.output.open();
    host.join();
    relay.session.waitForAnswers();
    EXPECT_EQ(relay.written.all(), (std::vector<std::string>{large.substr(0, 64), "answer 1", "answer 2"}));
}

// How many notes there are once the threads that take them have had time to go on: a thread that waits
// for room takes none meanwhile, however long that is.
std::size_t notesAfterAWhile(const Notes& notes) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return notes.all().size();
}

std::size_t forwardedAfterAWhile(const ManualRelay& relay) {
    return notesAfterAWhile(relay.forwarded);
}

// Submits `count` pings and answers them from a thread of the host's own, in the order of `answered`
// (indexes of lines), each answer `answerBytes` of one letter per line ('a' for the first); `delivered`
// notes each answer the session has taken.
std::thread answerPings(ManualRelay& relay, std::vector<std::size_t> answered, std::size_t answerBytes,
                        Notes& delivered) {
    for (std::size_t id = 1; id <= answered.size(); ++id) {
        relay.session.submit(pingLine(static_cast<int>(id)));
    }
    EXPECT_TRUE(relay.forwarded.waitFor(answered.size()));
    return std::thread([&relay, answered, answerBytes, &delivered] {
        for (const std::size_t index : answered) {
            relay.answerOf(index)(std::string(answerBytes, static_cast<char>('a' + index)));
            delivered.add("delivered");
        }
    });
}

void expectWrittenInOrder(ManualRelay& relay, std::size_t lines) {
    relay.session.waitForAnswers();
    const std::vector<std::string> written = relay.written.all();
    ASSERT_EQ(written.size(), lines);
    for (std::size_t index = 0; index < lines; ++index) {
        EXPECT_EQ(written[index], std::string(64, static_cast<char>('a' + index)));
    }
}

TEST(RelaySession, AnAnswerThatFindsTooMuchUnwrittenHoldsUpTheThreadThatBroughtItUntilTheOutputMoves) {
    ManualRelay relay;
    // Each answer is held at the output: the fourth brings what waits to the bound, and the host's thread
    // (the connection's reader) waits there instead of reading more.
    Notes delivered;
    std::thread host = answerPings(relay, {0, 1, 2, 3, 4, 5, 6, 7}, ManualRelay::heldLength + 1, delivered);
    EXPECT_TRUE(delivered.waitFor(3));
    EXPECT_EQ(notesAfterAWhile(delivered), 3u);
    relay.output.open();
    EXPECT_TRUE(delivered.waitFor(8));
    host.join();
    expectWrittenInOrder(relay, 8);
}

TEST(RelaySession, AnswersAheadOfAMissingOneAreTakenBeyondTheBound) {
    ManualRelay relay;
    // The first answer comes last, on the same thread: waiting for room before it would wait forever.
    Notes delivered;
    std::thread host = answerPings(relay, {1, 2, 3, 4, 5, 0}, ManualRelay::heldLength, delivered);
    EXPECT_TRUE(delivered.waitFor(6));
    host.join();
    expectWrittenInOrder(relay, 6);
}

TEST(RelaySession, LinesWaitWhileTooManyBytesOrLinesAreUnansweredOrUnwritten) {
    ManualRelay relay;
    // A line as long as everything in flight may be: the next line waits for its answer.
    const std::string longLine(RelaySession::maxInFlightBytes, ' ');
    std::thread reader([&] {
        relay.session.submit(longLine);
        relay.session.submit(pingLine(2));
    });
    ASSERT_TRUE(relay.forwarded.waitFor(1));
    EXPECT_EQ(forwardedAfterAWhile(relay), 1u);
    relay.answerOf(0)("answer 1");
    ASSERT_TRUE(relay.forwarded.waitFor(2));
    reader.join();
    relay.answerOf(1)("answer 2");

    // An answer as long as everything in flight may be, not yet written: the next line waits until it is.
    relay.session.answerInTurn(std::string(RelaySession::maxInFlightBytes, 'b'));
    std::thread laterReader([&] { relay.session.submit(pingLine(3)); });
    EXPECT_EQ(forwardedAfterAWhile(relay), 2u);
    relay.output.open();
    ASSERT_TRUE(relay.forwarded.waitFor(3));
    laterReader.join();
    relay.answerOf(2)("answer 3");
    relay.session.waitForAnswers();
    EXPECT_EQ(relay.written.all().size(), 4u);

    // As many short lines unanswered as may be in flight, far below the bytes: the next one waits for an
    // answer, so the answers they bring back are bounded too.
    const std::size_t before = relay.forwarded.all().size();
    for (std::size_t index = 0; index < RelaySession::maxInFlightLines; ++index) {
        relay.session.submit(pingLine(10));
    }
    std::thread lastReader([&] { relay.session.submit(pingLine(11)); });
    EXPECT_EQ(forwardedAfterAWhile(relay), before + RelaySession::maxInFlightLines);
    relay.answerOf(before)("answer");
    ASSERT_TRUE(relay.forwarded.waitFor(before + RelaySession::maxInFlightLines + 1));
    lastReader.join();
}

TEST(RelaySession, ARequestTheHostDidNotAnswerIsAnsweredWithWhatFailed) {
    struct Case {
        std::string_view description;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Platform::IpcConnection::invalidatedDescription,
         std::string(RelaySession::unreachablePrefix) +
             std::string(Platform::IpcConnection::invalidatedDescription)},
        {Platform::IpcConnection::callTooLargeDescription, std::string(RelaySession::lineTooLarge)},
        {Platform::IpcConnection::replyTooLargeDescription, std::string(RelaySession::answerTooLarge)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        const std::optional<std::string> answer = RelaySession::failureAnswer(pingLine(5), test.description);
        ASSERT_TRUE(answer);
        const Json::Value error = parsed(*answer)["error"];
        EXPECT_EQ(parsed(*answer)["id"], 5);
        EXPECT_EQ(error["code"], RelaySession::failureCode);
        EXPECT_EQ(error["message"], test.message);
    }
    // A notification or a blank line gets no answer, whatever failed; a line that is no request gets
    // the parse error the host gives it, and a stray byte does not hide the request's number.
    const std::string_view failed = Platform::IpcConnection::invalidatedDescription;
    EXPECT_FALSE(RelaySession::failureAnswer(R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                                             Platform::IpcConnection::callTooLargeDescription));
    EXPECT_FALSE(RelaySession::failureAnswer(" \t\r", failed));
    EXPECT_EQ(RelaySession::failureAnswer("[1,", failed), MCPServer::parseErrorAnswer());
    EXPECT_EQ(
        parsed(RelaySession::failureAnswer("{\"id\":6,\"method\":\"pi\xFFng\"}", failed).value_or(""))["id"],
        6);
}

} // namespace
} // namespace kestrio
