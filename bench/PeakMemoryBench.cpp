// The most memory the relay and the host agent hold (VmHWM of the programs as they ship) under the loads
// that make them hold the most: a client that reads nothing while many small requests bring back large
// answers, eight relays that each pass one 16 MiB line at once, and one 200 MiB frame from a direct
// peer. Targets: the relay at most 64 MiB and one answer; the host at most 3 times the largest frame in
// flight, and no more than a small line's worth per connection once its large line is answered.

#include "BenchHost.h"
#include "Support/LogRecords.h"
#include "Support/PaddedPing.h"
#include "Support/ProcessState.h"
#include "Support/ServedCalls.h"
#include "Json/Json.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kestrio;
using Bench::BenchHost;
using TestSupport::SpawnedProgram;

constexpr double mebibyte = 1 << 20;

// The editor's text area holds 100,000 characters, plain (arg 0) or control characters that grow
// seven-fold on their way out (arg 1); then element_detail asks for all of it the given number of
// times, while the client reads nothing until the relay and the host have stopped taking in more.
void SilentClientLargeAnswers(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    const bool escaped = state.range(1) != 0;
    for (auto _ : state) {
        const BenchHost host;
        SpawnedProgram relay(KESTRIO_RELAY_PROGRAM, host.environment, SpawnedProgram::Streams::piped);
        if (!relay.write(
                R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                "\n") ||
            relay.readLine().empty()) {
            state.SkipWithError("no answer");
            return;
        }
        const std::string ref =
            TestSupport::fillEditorText(relay, std::string(100'000, escaped ? '\x01' : 'a'));
        if (ref.empty()) {
            state.SkipWithError("the text area could not be filled");
            return;
        }

        std::string lines;
        for (int id = 4; id < 4 + calls; ++id) {
            lines +=
                TestSupport::toolCallLine(id, "element_detail", {{"ref", ref}, {"maxValueLength", 100'000}});
        }
        TestSupport::LogTail log(host.logPath());
        const std::size_t before = log.count("RESPONSE");
        std::atomic<std::size_t> written{0};
        std::thread writer([&] {
            constexpr std::size_t chunk = 4096;
            for (std::size_t at = 0; at < lines.size(); at += chunk) {
                if (!relay.write(lines.substr(at, chunk))) {
                    return;
                }
                written = at + chunk;
            }
        });
        // Settled once the relay and the host sleep while neither the client's writes nor the host's
        // answers move.
        const testing::AssertionResult settled =
            TestSupport::goesQuiet("the relay and the host", {relay.pid(), host.pid()},
                                   [&] { return written + log.count("RESPONSE"); });
        if (!settled) {
            ::kill(relay.pid(), SIGKILL); // the writer may be held up on the relay's input
            writer.join();
            state.SkipWithError(settled.message());
            return;
        }
        const std::size_t answeredWhileSilent = log.count("RESPONSE") - before;

        int missing = 0;
        std::size_t answerBytes = 0;
        for (int id = 4; id < 4 + calls; ++id) {
            const std::string line = relay.readLine();
            answerBytes = std::max(answerBytes, line.size());
            missing += line.find(R"("id":)" + std::to_string(id) + ",") == std::string::npos ||
                       line.find(R"("result")") == std::string::npos;
        }
        writer.join();
        state.counters["relay_peak_MiB"] = Bench::peakResidentBytes(relay.pid()) / mebibyte;
        state.counters["host_peak_MiB"] = host.peakResidentBytes() / mebibyte;
        state.counters["answer_KiB"] = answerBytes / 1024.0;
        state.counters["answered_while_silent"] = static_cast<double>(answeredWhileSilent);
        state.counters["wrong_or_missing"] = missing;
    }
}
BENCHMARK(SilentClientLargeAnswers)
    ->Args({4096, 0})
    ->Args({2048, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A "ping" of about `bytes` bytes whose parameters are an array of empty objects: a line that is
// nearly all values, each a few bytes long.
std::string pingOfTinyValues(std::size_t bytes) {
    std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":[{})";
    while (line.size() + 5 < bytes) {
        line += ",{}";
    }
    return line + "]}}";
}

// A request of about `bytes` bytes for a method named by control characters, each an escape of six
// characters that its "method not found" answer writes back as it came: an answer as long as the line.
std::string unknownMethodOfControlCharacters(std::size_t bytes) {
    std::string line = R"({"jsonrpc":"2.0","id":1,"method":")";
    while (line.size() + 9 < bytes) {
        line += "\\u0001";
    }
    return line + R"("})";
}

// Eight relays each pass one 16 MiB line at once and stay connected once answered: a ping padded with
// one long string (served), with tiny values (refused as holding too many), or a method named by
// control characters (refused with its name written back).
void EightLargeLines(benchmark::State& state) {
    constexpr int relays = 8;
    constexpr std::size_t lineBytes = (16u << 20) - 1;
    for (auto _ : state) {
        const BenchHost host;
        const double idle = host.residentBytes();
        std::vector<std::unique_ptr<SpawnedProgram>> programs;
        for (int index = 0; index < relays; ++index) {
            programs.push_back(std::make_unique<SpawnedProgram>(KESTRIO_RELAY_PROGRAM, host.environment,
                                                                SpawnedProgram::Streams::piped));
        }
        std::vector<std::thread> clients;
        std::atomic<int> answered{0};
        const std::int64_t kind = state.range(0);
        const std::string line = kind == 0   ? TestSupport::paddedPing(1, lineBytes)
                                 : kind == 1 ? pingOfTinyValues(lineBytes)
                                             : unknownMethodOfControlCharacters(lineBytes);
        const std::string answerStart =
            kind == 0   ? R"({"id":1,"jsonrpc":"2.0","result":{}})"
            : kind == 1 ? R"({"error":{"code":-32700,"message":"parse error"},"id":null,"jsonrpc":"2.0"})"
                        : R"({"error":{"code":-32601,"message":"method not found: \u0001)";
        for (int index = 0; index < relays; ++index) {
            clients.emplace_back([&, index] {
                SpawnedProgram& program = *programs[index];
                if (program.write(line + "\n") && program.readLine().starts_with(answerStart)) {
                    ++answered;
                }
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        // What is freed late is freed by now, and the host, idle for a second, has given it back.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double relayPeak = 0;
        for (const auto& program : programs) {
            relayPeak = std::max(relayPeak, Bench::peakResidentBytes(program->pid()));
        }
        state.counters["host_peak_MiB"] = host.peakResidentBytes() / mebibyte;
        state.counters["host_held_per_connection_MiB"] = (host.residentBytes() - idle) / relays / mebibyte;
        state.counters["relay_peak_MiB"] = relayPeak / mebibyte;
        state.counters["unanswered"] = relays - answered;
    }
}
BENCHMARK(EightLargeLines)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One frame of 200 MiB from a peer that talks to the host directly.
void OneLargeFrame(benchmark::State& state) {
    constexpr std::size_t lineBytes = 200u << 20;
    for (auto _ : state) {
        const BenchHost host(KESTRIO_PEER_HOST_PROGRAM);
        const double idle = host.residentBytes();
        SpawnedProgram peer(KESTRIO_DIRECT_PEER_PROGRAM, host.environment, SpawnedProgram::Streams::piped);
        const std::string answer = peer.write(std::to_string(lineBytes) + "\n") ? peer.readLine() : "";
        if (answer.empty() || answer == "0") {
            state.SkipWithError("no answer");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double peak = host.peakResidentBytes();
        state.counters["host_peak_MiB"] = peak / mebibyte;
        state.counters["host_peak_per_frame"] = (peak - idle) / lineBytes;
        state.counters["host_held_after_MiB"] = (host.residentBytes() - idle) / mebibyte;
    }
}
BENCHMARK(OneLargeFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
