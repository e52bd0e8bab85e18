// The app resolver over 500 running apps without the window-title pass (at most 1 ms): a query that
// no pass matches (every pass runs), one that many apps contain (ranking all of them), an exact name
// and a pid.
#include "AXKit/AppResolver.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrio;

// Apps as a busy session has them: mostly regular, one in ten background-only, a few names with
// accents, one frontmost.
std::vector<RunningApp> runningApps(int count) {
    const char* const vendors[] = {"apple", "microsoft", "jetbrains", "mozilla", "example"};
    std::vector<RunningApp> apps;
    for (int i = 0; i < count; ++i) {
        RunningApp app;
        app.pid = 1000 + i * 3;
        app.bundleId = "com." + std::string(vendors[i % 5]) + ".tool" + std::to_string(i);
        app.name = (i % 25 == 0 ? "Caf\xC3\xA9 Helper " : "Work Tool ") + std::to_string(i);
        app.isRegular = i % 10 != 0;
        app.isFrontmost = i == count / 2;
        apps.push_back(std::move(app));
    }
    return apps;
}

void ResolveIdentity(benchmark::State& state, const char* identity) {
    const std::vector<RunningApp> apps = runningApps(static_cast<int>(state.range(0)));
    const Platform::Services noPlatform;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppResolver::resolve(identity, false, apps, noPlatform));
    }
}
BENCHMARK_CAPTURE(ResolveIdentity, noMatch, "calendar")->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResolveIdentity, substringOfAll, "tool")->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResolveIdentity, foldedName, "cafe helper 250")->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResolveIdentity, pid, "1750")->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
