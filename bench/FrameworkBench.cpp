// The framework tools on the hot path of every call: the activity header and check_user_activity
// (at most 5 µs each), and list_running_apps with 200 running apps (at most 200 µs).
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "KestrioMCPCore/Tools/ListAppsTool.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrio;

// Builds a desktop of `apps` running apps, each with its own process and one window; display names
// are shuffled against bundle-id order, and every tenth app (i = 0, 10, 20…) is an accessory, so
// 20 of 200.
std::shared_ptr<Platform::SimulatedDesktop> busyDesktop(int apps) {
    auto desktop = std::make_shared<Platform::SimulatedDesktop>(std::make_shared<Platform::FakeClock>());
    for (int i = 0; i < apps; ++i) {
        const auto pid = desktop->addProcess("/Applications/App.app/Contents/MacOS/App");
        Platform::SimulatedApp app;
        app.pid = pid;
        app.bundleId = "local.bench.app" + std::to_string(i);
        // Example for 200 apps: i = 1 gives (7919 % 200) = "App 119" and i = 2 gives "App 38", so
        // the names do not follow the index.
        app.name = "App " + std::to_string((i * 7919) % apps);
        app.policy =
            i % 10 == 0 ? Platform::ActivationPolicy::accessory : Platform::ActivationPolicy::regular;
        desktop->addRunningApp(app);
        desktop->addWindow(Platform::SimulatedWindow{0, pid, "Window", {}, 0, 1.0, true});
    }
    // Two recorded user events, one keyboard and one mouse, before the desktop is handed out.
    desktop->addUserEvent(Platform::EventType::keyDown);
    desktop->addUserEvent(Platform::EventType::mouseMoved);
    return desktop;
}

void CheckUserActivity(benchmark::State& state) {
    const auto desktop = busyDesktop(3);
    const ToolContext context = ToolContext::forPlatform(Platform::simulatedServices(desktop));
    // Noted once before the loop, so every timed call answers with a synthetic mouse input already
    // recorded.
    context.activityMonitor->noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse);
    const CheckUserActivityTool tool(context);
    const Json::Value arguments = Json::Value::object();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.call(arguments));
    }
}
BENCHMARK(CheckUserActivity);

void ActivityHeaderMerge(benchmark::State& state) {
    const auto desktop = busyDesktop(3);
    const auto services = Platform::simulatedServices(desktop);
    ActivityMonitor monitor(services.windowServer, services.clock);
    const std::string result =
        R"({"ok": true, "target": "/Users/someone/Documents/report.txt", "form": "path"})";
    for (auto _ : state) {
        // The snapshot is taken inside the loop, so each iteration times a fresh activity snapshot
        // as well as the merge into the fixed result text.
        benchmark::DoNotOptimize(MCPServer::merged(result, monitor.snapshot().dictionary()));
    }
}
BENCHMARK(ActivityHeaderMerge);

void ListRunningApps(benchmark::State& state) {
    const auto desktop = busyDesktop(static_cast<int>(state.range(0)));
    // The tool and its context are built outside the loop; only call() is timed.
    const ListAppsTool tool(ToolContext::forPlatform(Platform::simulatedServices(desktop)));
    const Json::Value arguments = Json::Value::object();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.call(arguments));
    }
}
BENCHMARK(ListRunningApps)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
