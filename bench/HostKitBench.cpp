// The host's services on the path of every request: the deferring wrapper's own cost around an inner
// tool when the user is idle and the gate is free (at most 5 µs), one debug-log record (a REQUEST with a
// 1 KB body) appended under the cross-process lock (at most 50 µs), and the debug monitor's emit with no
// sink (at most 100 ns) and with a sink and a 32 KB call (at most 200 µs). Real clock, real files (in a
// temporary folder), real timer thread.
#include "HostKit/ActivityConfigStore.h"
#include "HostKit/DebugLog.h"
#include "HostKit/DebugMonitor.h"
#include "HostKit/DeferringTool.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/SystemClock.h"
#include "Platform/Posix/ThreadTimerScheduler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kestrio;

// A private folder for the benchmark's files, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrio-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp";
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The user last touched anything an hour ago.
class IdleUser final : public Platform::WindowServer {
public:
    double secondsSinceLastEvent(int) const override { return 3600; }
    std::optional<std::vector<Platform::WindowInfo>> windowList(Platform::WindowListOption) const override {
        return std::nullopt;
    }
};

class StillPointer final : public Platform::Pointer {
public:
    std::optional<Platform::Point> location() const override { return Platform::Point{10, 20}; }
    void warp(Platform::Point) override {}
};

class NoApps final : public Platform::AppActivation {
public:
    std::optional<Platform::RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool activate(const Platform::RunningApplication&) override { return false; }
};

class InnerTool final : public Tool {
public:
    std::string name() const override { return "key"; }
    Json::Value descriptor() const override { return Json::Value::object(); }
    std::string call(const Json::Value&) const override { return R"({"ok":true})"; }
};

class NullSink final : public MCPDebugSink {
public:
    void debugEvent(const std::string& event) override { benchmark::DoNotOptimize(event.data()); }
};

std::shared_ptr<Platform::FileSystem> files() {
    return std::make_shared<Platform::PosixFileSystem>();
}

// The inner tool alone, for the difference the wrapper makes.
void InnerToolAlone(benchmark::State& state) {
    const InnerTool tool;
    const Json::Value arguments = Json::Value::object();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.call(arguments));
    }
}
BENCHMARK(InnerToolAlone);

// Deferral on (5 s minimum idle) with an idle user and a free gate; range(0) = 1 for a profile that
// saves and restores the pointer (and so runs the idle sampler during the call).
void DeferringToolIdleUser(benchmark::State& state) {
    const ScratchFolder folder;
    const auto clock = std::make_shared<Platform::SystemClock>();
    const Platform::PosixUserFolders folders(folder.path(), std::nullopt, std::nullopt);
    const auto log = std::make_shared<DebugLog>(DebugLog::Options{false, {}, {}, {}, ""}, files(), clock);
    const auto settings = std::make_shared<ActivityConfigStore>(files(), folders, log);
    settings->update({5, 60, OnDeferTimeout::reportBusy, false});
    const DeferringTool::Services services{
        std::make_shared<ActivityMonitor>(std::make_shared<IdleUser>(), clock),
        settings,
        std::make_shared<StillPointer>(),
        std::make_shared<NoApps>(),
        std::make_shared<GlobalInputGate>(),
        clock,
        std::make_shared<Platform::ThreadTimerScheduler>(clock)};
    const bool restores = state.range(0) == 1;
    const DeferringTool tool(std::make_shared<InnerTool>(), {DeferMode::always, restores, false},
                             DeferringTool::defaultHooks(services, 0.15));
    const Json::Value arguments = {{"x", 1}, {"y", 2}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.call(arguments));
    }
}
BENCHMARK(DeferringToolIdleUser)->Arg(0)->Arg(1);

void DebugLogRequestRecord(benchmark::State& state) {
    const ScratchFolder folder;
    const Platform::PosixUserFolders folders(folder.path(), folder.path() + "/data", folder.path() + "/logs");
    const auto environment = [](const char* name) -> std::optional<std::string> {
        return std::string(name) == "KESTRIO_LOG_BODIES" ? std::optional<std::string>("1") : std::nullopt;
    };
    DebugLog log(DebugLog::Options::fromEnvironment(environment, folders, "bench", 1), files(),
                 std::make_shared<Platform::SystemClock>());
    const std::string line =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"type","text":")" +
        std::string(1024 - 80, 'x') + R"("}})";
    for (auto _ : state) {
        log.request(line);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(DebugLogRequestRecord);

void DebugMonitorEmitWithoutSink(benchmark::State& state) {
    DebugMonitor monitor(std::make_shared<Platform::SystemClock>());
    const std::string call = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"click"}})";
    const std::string response = R"({"jsonrpc":"2.0","id":7,"result":{}})";
    for (auto _ : state) {
        monitor.emit("2F1C2A2E-4E8B-4C0B-9D1A-3B7E2D9C1F00", "client 1.0", call, response);
    }
}
BENCHMARK(DebugMonitorEmitWithoutSink);

// range(0): the call's size in bytes; 32768 is sent whole, a larger one is cut (its characters counted).
void DebugMonitorEmitWithSink(benchmark::State& state) {
    DebugMonitor monitor(std::make_shared<Platform::SystemClock>());
    monitor.activate(std::make_shared<NullSink>());
    const std::string call =
        R"({"text":")" + std::string(static_cast<std::size_t>(state.range(0)) - 11, 'y') + "\"}";
    const std::string response = R"({"jsonrpc":"2.0","id":7,"result":{"content":[]}})";
    for (auto _ : state) {
        monitor.emit("2F1C2A2E-4E8B-4C0B-9D1A-3B7E2D9C1F00", "client 1.0", call, response);
    }
}
BENCHMARK(DebugMonitorEmitWithSink)->Arg(32768)->Arg(40000);

} // namespace
