// The resident memory of the programs as they ship, over long sessions on the demo desktop:
// kestrio-stdio, and the host agent behind a relay. A mixed session runs 10,000 calls that read trees,
// search, diff, describe, capture every display and an app's windows, and post input; a relaunching
// one quits the calculator, opens it again and reads its tree, 3,333 times (10,000 calls). Each gives
// the figure after 1,000 calls (warmed up), after all of them and once the program has been idle for
// a while, and the most it held: at most 64 MiB, with no growth per call once warm.

#include "BenchHost.h"
#include "HostKit/IdleMemoryRelease.h"
#include "Support/ServedCalls.h"
#include "Support/TreeReadingCalls.h"
#include "Json/Json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace kestrio;

constexpr int totalCalls = 10'000;
constexpr int warmUpCalls = 1'000;

class Session {
public:
    explicit Session(TestSupport::SpawnedProgram& program) : program_(program) {}

    // The answer's parsed tool text (its first item); null when there was no answer.
    Json::Value call(const std::string& tool, const Json::Value& arguments) {
        Json::Value result = TestSupport::toolText(program_, ++id_, tool, arguments);
        removeScreenshots(result);
        return result;
    }

private:
    // An agent done with a capture's files: a long session would otherwise fill the disk.
    static void removeScreenshots(const Json::Value& result) {
        if (!result.is_object() || !result.contains("screenshots")) {
            return;
        }
        for (const Json::Value& shot : result["screenshots"]) {
            if (shot.contains("path") && shot["path"].is_string()) {
                std::filesystem::remove(shot["path"].get<std::string>());
            }
        }
    }

    TestSupport::SpawnedProgram& program_;
    int id_ = 0;
};

// The calls of one round, on the demo apps' pids.
using Round =
    std::vector<std::pair<std::string, Json::Value>> (*)(const std::map<std::string, std::int64_t>& pids);

// An agent at work: reading trees, and a few calls of every other kind.
std::vector<std::pair<std::string, Json::Value>> mixedRound(const std::map<std::string, std::int64_t>& pids) {
    const std::int64_t calculator = pids.at("Calculator");
    auto calls = TestSupport::treeReadingCalls(calculator, pids.at("Settings"));
    calls.insert(calls.end(), {
                                  {"list_running_apps", Json::Value::object()},
                                  {"check_user_activity", Json::Value::object()},
                                  {"control_app", {{"identity", "Settings"}}},
                                  {"list_app_windows", {{"appMatch", "Settings"}}},
                                  {"element_at", {{"x", 200}, {"y", 200}}},
                                  {"key", {{"keys", "escape"}, {"pid", calculator}}},
                                  {"type", {{"text", "ab"}, {"refresh", "none"}}},
                                  {"screenshot_full_display", {{"displayMatch", "*"}}},
                                  {"screenshot_app_window", {{"appMatch", "Settings"}}},
                              });
    return calls;
}

// An agent that quits the calculator, opens it again and reads its tree (references to every element),
// over and over: three calls a relaunch.
std::vector<std::pair<std::string, Json::Value>> relaunchRound(const std::map<std::string, std::int64_t>&) {
    return {
        {"kill", {{"identity", "Calculator"}, {"signal", "SIGKILL"}}},
        {"open", {{"target", "Calculator"}}},
        {"control_app", {{"identity", "Calculator"}}},
    };
}

// Runs the session on a started program: `resident` reads its resident memory now, `peak` the most it
// has held.
template <typename Resident, typename Peak>
void measureSession(benchmark::State& state, TestSupport::SpawnedProgram& program, Round round,
                    Resident resident, Peak peak) {
    Session session(program);
    double warm = 0;
    double end = 0;
    double idle = 0;
    for (auto _ : state) {
        if (session.call("open", {{"target", "Settings"}}).is_null()) {
            state.SkipWithError("no answer");
            return;
        }
        const std::map<std::string, std::int64_t> pids =
            TestSupport::runningPids(session.call("list_running_apps", Json::Value::object()));
        if (!pids.contains("Calculator") || !pids.contains("Settings")) {
            state.SkipWithError("the demo apps are not running");
            return;
        }
        const auto calls = round(pids);
        for (int index = 0; index < totalCalls; ++index) {
            const auto& [tool, arguments] = calls[static_cast<std::size_t>(index) % calls.size()];
            if (session.call(tool, arguments).is_null()) {
                state.SkipWithError(("no answer to " + tool).c_str());
                return;
            }
            if (index + 1 == warmUpCalls) {
                warm = resident();
            }
        }
        end = resident();
        state.PauseTiming();
        // Past the stretch after which an idle program gives freed room back, and the quarter of it
        // within which it notices.
        std::this_thread::sleep_for(
            std::chrono::duration<double>(IdleMemoryRelease::defaultIdleSeconds * 1.25 + 2));
        idle = resident();
        state.ResumeTiming();
    }
    state.counters["warm_MiB"] = warm / (1 << 20);
    state.counters["end_MiB"] = end / (1 << 20);
    state.counters["idle_MiB"] = idle / (1 << 20);
    state.counters["growth_B_per_call"] = (end - warm) / (totalCalls - warmUpCalls);
    state.counters["peak_MiB"] = peak() / (1 << 20);
}

void KestrioStdio(benchmark::State& state, Round round) {
    const Bench::BenchHost host;
    TestSupport::SpawnedProgram program(KESTRIO_STDIO_PROGRAM, host.environment,
                                        TestSupport::SpawnedProgram::Streams::piped);
    measureSession(
        state, program, round, [&program] { return Bench::residentBytes(program.pid()); },
        [&program] { return Bench::peakResidentBytes(program.pid()); });
}
BENCHMARK_CAPTURE(KestrioStdio, Session, mixedRound)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(KestrioStdio, Relaunches, relaunchRound)->Iterations(1)->Unit(benchmark::kSecond);

void HostAgent(benchmark::State& state, Round round) {
    const Bench::BenchHost host;
    TestSupport::SpawnedProgram relay(KESTRIO_RELAY_PROGRAM, host.environment,
                                      TestSupport::SpawnedProgram::Streams::piped);
    measureSession(
        state, relay, round, [&host] { return host.residentBytes(); },
        [&host] { return host.peakResidentBytes(); });
}
BENCHMARK_CAPTURE(HostAgent, Session, mixedRound)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(HostAgent, Relaunches, relaunchRound)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
