#include "KestrioRelay/RelaySession.h"

#include "Support/Gate.h"
#include "Support/HostRig.h"
#include "Support/ScriptedTool.h"

#include <gtest/gtest.h>

#include <string>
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
        EXPECT_EQ(answer["error"]["code"], RelaySession::unreachableCode);
        EXPECT_TRUE(
            answer["error"]["message"].get<std::string>().starts_with(RelaySession::unreachablePrefix))
            << written[index];
    }
    gate.open(); // the host's queue drains; its late answer goes nowhere
}

} // namespace
} // namespace kestrio
