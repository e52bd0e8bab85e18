// The built host agent and relays under a client that stops reading while its requests bring back far
// more than the relay lets wait: the relay stops reading from the host, the host holds the rest of that
// client's calls, other clients are served meanwhile, and once the client reads again every answer
// arrives, in order.

#include "KestrioRelay/RelaySession.h"
#include "Support/LogRecords.h"
#include "Support/ProcessState.h"
#include "Support/ProgramSession.h"
#include "Support/ServedCalls.h"
#include "Support/SpawnedProgram.h"
#include "Support/WaitsFor.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrio {
namespace {

TEST(RelayFlow, AClientThatStopsReadingWaitsAloneAndLosesNoAnswer) {
    const TestSupport::ProgramSession session(TestSupport::ProgramSession::Bodies::unlogged);
    const auto host = session.runningHost();
    ASSERT_TRUE(host);
    const auto silent = session.pipedRelay();

    // The editor's text area holds 100,000 control characters: each answer that shows them all is about
    // 700 KB, escaped twice.
    const std::string text(100'000, '\x01');
    constexpr std::size_t answerBytes = 700'000;
    const std::string ref = TestSupport::fillEditorText(*silent, text);
    ASSERT_FALSE(ref.empty());

    // Sixty short requests bring back about 42 MB, while the client reads nothing. Once more answers are
    // made than the relay lets wait, it stops reading from the host, whose backlog for the client then
    // fills: the host stops answering well before the last.
    constexpr int requests = 60;
    TestSupport::LogTail log(session.log.string());
    const std::size_t before = log.count("RESPONSE");
    std::string lines;
    for (int id = 4; id < 4 + requests; ++id) {
        lines += TestSupport::toolCallLine(id, "element_detail", {{"ref", ref}, {"maxValueLength", 100'000}});
    }
    ASSERT_TRUE(silent->write(lines));
    // The relay takes answers up to its bound, and one more that then holds its reading up.
    const std::size_t takenByTheRelay = RelaySession::maxInFlightBytes / answerBytes + 2;
    ASSERT_TRUE(TestSupport::waitsFor("the host to make more answers than the relay takes in (" +
                                          std::to_string(takenByTheRelay) + ")",
                                      [&] { return log.count("RESPONSE") > before + takenByTheRelay; }));
    ASSERT_TRUE(TestSupport::goesQuiet("the host", {host->pid()}, [&] { return log.count("RESPONSE"); }));
    EXPECT_LT(log.count("RESPONSE"), before + requests)
        << "the host went on answering a client that reads nothing";
    EXPECT_EQ(log.count("DISCONNECT"), 0u);

    // Another client is served meanwhile.
    const auto other = session.pipedRelay();
    ASSERT_TRUE(other->write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                             "\n"));
    EXPECT_EQ(other->readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");

    for (int id = 4; id < 4 + requests; ++id) {
        const Json::Value answer = Json::parseContainer(silent->readLine()).value_or(Json::Value());
        ASSERT_EQ(answer["id"], id);
        const Json::Value detail =
            Json::parseContainer(answer["result"]["content"][0].value("text", "")).value_or(Json::Value());
        ASSERT_EQ(detail["value"], text) << "answer " << id;
    }
    silent->closeInput();
    EXPECT_EQ(silent->readLine(), "");
    EXPECT_EQ(silent->waitForExit(), 0);
}

} // namespace
} // namespace kestrio
