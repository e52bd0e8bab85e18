// The built host agent and relays under a client that stops reading while its requests bring back far
// more than the relay lets wait: the relay stops reading from the host, the host holds the rest of that
// client's calls, other clients are served meanwhile, and once the client reads again every answer
// arrives, in order.

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Support/ServedCalls.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::SpawnedProgram;

// A host agent in a home and runtime folder of the test's own, logging no bodies.
struct Host {
    Host() {
        std::signal(SIGPIPE, SIG_IGN);
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        program = std::make_unique<SpawnedProgram>(KESTRIO_HOST_PROGRAM, environment);
    }

    bool answering() const {
        return program->started() &&
               TestSupport::answersWithin((runtime / AppIdentity::machServiceName).string(),
                                          std::chrono::seconds(10));
    }

    std::unique_ptr<SpawnedProgram> relay() const {
        return std::make_unique<SpawnedProgram>(KESTRIO_RELAY_PROGRAM, environment,
                                                SpawnedProgram::Streams::piped);
    }

    const TestSupport::TemporaryFolder home;
    const std::filesystem::path runtime = std::filesystem::path(home.path()) / "run";
    const std::filesystem::path log = std::filesystem::path(home.path()) / "host.log";
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + home.path(),
        "KESTRIO_LOG_PATH=" + log.string(), "KESTRIO_LOG_BODIES=0"};
    std::unique_ptr<SpawnedProgram> program;
};

// Whether `condition` came true within a generous limit, checked every few milliseconds.
template <typename Condition> bool becomesTrue(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(RelayFlow, AClientThatStopsReadingWaitsAloneAndLosesNoAnswer) {
    const Host host;
    ASSERT_TRUE(host.answering());
    const auto silent = host.relay();

    // The editor's text area holds 100,000 control characters: each answer that shows them all is about
    // 700 KB, escaped twice.
    const std::string text(100'000, '\x01');
    const std::string ref = TestSupport::fillEditorText(*silent, text);
    ASSERT_FALSE(ref.empty());

    // Sixty short requests bring back about 42 MB, while the client reads nothing: once 25 answers are
    // made (more than the relay lets wait), its reading from the host has stopped.
    constexpr int requests = 60;
    const std::size_t before = TestSupport::loggedResponses(host.log.string());
    std::string lines;
    for (int id = 4; id < 4 + requests; ++id) {
        lines += TestSupport::toolCallLine(id, "element_detail", {{"ref", ref}, {"maxValueLength", 100'000}});
    }
    ASSERT_TRUE(silent->write(lines));
    ASSERT_TRUE(becomesTrue([&] { return TestSupport::loggedResponses(host.log.string()) >= before + 25; }))
        << "waited for the host to answer 25 of the silent client's requests";

    // Another client is served meanwhile.
    const auto other = host.relay();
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
