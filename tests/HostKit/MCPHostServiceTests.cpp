#include "HostKit/MCPHostService.h"

#include "Support/HostRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::HostRig;
using TestSupport::Notes;

// The host's protocol over a client connection, noting every answer as text and every failure as
// "failed: <description>".
struct HostClient {
    explicit HostClient(const std::shared_ptr<Platform::IpcConnection>& connection)
        : host(MCPProtocol::hostProxy(
              connection->remoteProxy(MCPProtocol::hostInterfaceName, [this](const std::string& description) {
                  answers.add("failed: " + description);
              }))) {}

    // The answers to the lines, sent one after another without waiting, in the order they came.
    std::vector<std::string> handle(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            host->handle(
                line, [this](std::optional<std::string> answer) { answers.add(answer.value_or("<none>")); });
        }
        EXPECT_TRUE(answers.waitFor(lines.size()));
        return answers.all();
    }

    Notes answers;
    std::shared_ptr<MCPHostProtocol> host;
};

Json::Value parsed(const std::string& text) {
    return Json::parseContainer(text).value_or(Json::Value());
}

TEST(MCPHostService, RequestsOfAConnectionAreAnsweredInOrderAndLoggedAroundTheirReplies) {
    HostRig rig;
    HostClient client(rig.connect());

    const std::vector<std::string> answers = client.handle({
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
    });

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(parsed(answers[0])["id"], 1);
    EXPECT_TRUE(parsed(answers[0])["result"].contains("serverInfo"));
    EXPECT_EQ(answers[1], "<none>");
    EXPECT_EQ(parsed(answers[2]), parsed(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
    EXPECT_EQ(parsed(answers[3])["id"], 3);
    EXPECT_FALSE(parsed(answers[3])["result"]["tools"].empty());
    // Each request is logged as it arrives and its response once answered: the records of several
    // requests may interleave, but no response comes before its request.
    int requests = 0;
    int responses = 0;
    for (const std::string& kind : rig.kinds()) {
        requests += kind == "REQUEST";
        responses += kind == "RESPONSE";
        EXPECT_LE(responses, requests);
    }
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(responses, 4);
}

TEST(MCPHostService, APeerThatFailsTheCheckIsRefusedBeforeAnyServiceIsMadeOrLogged) {
    struct Case {
        const char* name;
        Platform::IpcPeer peer;
    };
    const std::vector<Case> cases = {
        {"another user running the relay", {502, 300, HostRig::relayProcess.executable}},
        {"a program that is not the relay", {501, 301, "/Applications/KestrioMCP.app/Other"}},
        {"a program whose file could not be read", {501, 302, std::nullopt}},
    };
    HostRig rig;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Platform::SimulatedIpc stranger(rig.network, test.peer);

        const auto outcome = stranger.connect(HostRig::service(), {{*HostRig::hostProcess.executable}}, 5);

        ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(outcome));
        EXPECT_EQ(std::get<Platform::IpcConnectError>(outcome).kind,
                  Platform::IpcConnectError::Kind::rejected);
    }
    EXPECT_TRUE(rig.accepted().empty());
    EXPECT_TRUE(rig.kinds().empty());
}

TEST(MCPHostService, ACallOnAConnectionTheHostEndedFailsInsteadOfWaiting) {
    HostRig rig;
    Notes clientEnded;
    HostClient client(rig.connect([&] { clientEnded.add("ended"); }));
    ASSERT_EQ(rig.accepted().size(), 1u);

    rig.accepted().front()->invalidate();
    ASSERT_TRUE(clientEnded.waitFor(1));
    const std::vector<std::string> answers = client.handle({R"({"jsonrpc":"2.0","id":1,"method":"ping"})"});

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].starts_with("failed: ")) << answers[0];
    EXPECT_TRUE(rig.kinds().empty());
}

} // namespace
} // namespace kestrio
