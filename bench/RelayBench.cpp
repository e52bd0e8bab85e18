// The served path as an MCP client sees it, through the built programs: a "ping" round trip through the
// relay and the host agent against one through kestrio-stdio in the same run (four hops in three
// processes against two in two), pings pipelined through each, the host agent's resident memory while
// idle (at most 30 MB), and 8 relays at once with 1,000 calls each, every answer there and in the order
// of its calls. The host and the relays run in a home and runtime folder of the benchmark's own.

#include "BenchHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestrio;
using Bench::BenchHost;

BenchHost& host() {
    static BenchHost instance;
    return instance;
}

std::string pingLine(int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"method":"ping"})"
           "\n";
}

// The program a benchmark argument names: 0 the relay (to the host agent), 1 kestrio-stdio; pinged
// once, so that no timing includes its start. Nothing when it does not answer.
std::unique_ptr<TestSupport::SpawnedProgram> served(std::int64_t which) {
    auto program = std::make_unique<TestSupport::SpawnedProgram>(
        which == 0 ? KESTRIO_RELAY_PROGRAM : KESTRIO_STDIO_PROGRAM, host().environment,
        TestSupport::SpawnedProgram::Streams::piped);
    if (!program->write(pingLine(0)) || program->readLine().empty()) {
        return nullptr;
    }
    return program;
}

const char* servedName(std::int64_t which) {
    return which == 0 ? "relay+host" : "kestrio-stdio";
}

// The idle host's resident memory, with the time to settle.
void measureIdleHost(benchmark::State& state) {
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    state.counters["resident_MB"] = host().residentBytes() / 1e6;
}

void IdleHostMemoryAtStart(benchmark::State& state) {
    measureIdleHost(state);
}
BENCHMARK(IdleHostMemoryAtStart)->Iterations(1);

void SequentialPing(benchmark::State& state) {
    const auto program = served(state.range(0));
    state.SetLabel(servedName(state.range(0)));
    if (!program) {
        state.SkipWithError("no answer");
        return;
    }
    const std::string line = pingLine(1);
    for (auto _ : state) {
        if (!program->write(line) || program->readLine().empty()) {
            state.SkipWithError("no answer");
            return;
        }
    }
}
BENCHMARK(SequentialPing)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// Pings written without waiting, on a thread of their own, while the answers are read.
void PipelinedPings(benchmark::State& state) {
    constexpr int count = 20'000;
    const auto program = served(state.range(0));
    state.SetLabel(servedName(state.range(0)));
    if (!program) {
        state.SkipWithError("no answer");
        return;
    }
    std::string lines;
    for (int id = 1; id <= count; ++id) {
        lines += pingLine(id);
    }
    for (auto _ : state) {
        std::thread writer([&] { program->write(lines); });
        int answered = 0;
        while (answered < count && !program->readLine().empty()) {
            ++answered;
        }
        writer.join();
        if (answered != count) {
            state.SkipWithError("answers missing");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PipelinedPings)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// 8 relays at once, each with 1,000 calls of a tool (version) written without waiting: every answer
// is checked to be there and in the order of its relay's calls.
void ConcurrentRelays(benchmark::State& state) {
    constexpr int relays = 8;
    constexpr int calls = 1'000;
    std::string lines;
    for (int id = 1; id <= calls; ++id) {
        lines += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                 R"(,"method":"tools/call","params":{"name":"version","arguments":{}}})"
                 "\n";
    }
    int outOfOrder = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TestSupport::SpawnedProgram>> programs;
        for (int index = 0; index < relays; ++index) {
            programs.push_back(served(0));
            if (!programs.back()) {
                state.SkipWithError("no answer");
                return;
            }
        }
        std::vector<int> wrong(relays, 0);
        std::vector<std::thread> clients;
        for (int index = 0; index < relays; ++index) {
            clients.emplace_back([&, index] {
                TestSupport::SpawnedProgram& program = *programs[index];
                std::thread writer([&] { program.write(lines); });
                for (int id = 1; id <= calls; ++id) {
                    const std::string answer = program.readLine();
                    const std::string expected = R"("id":)" + std::to_string(id) + ",";
                    wrong[index] += answer.find(expected) == std::string::npos ||
                                    answer.find(R"("result")") == std::string::npos;
                }
                writer.join();
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        for (const int count : wrong) {
            outOfOrder += count;
        }
    }
    state.counters["wrong_or_missing"] = outOfOrder;
    state.SetItemsProcessed(state.iterations() * relays * calls);
}
BENCHMARK(ConcurrentRelays)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Once the sessions above have come and gone.
void IdleHostMemoryAfterSessions(benchmark::State& state) {
    measureIdleHost(state);
}
BENCHMARK(IdleHostMemoryAfterSessions)->Iterations(1);

} // namespace
