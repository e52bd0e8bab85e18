// Synthetic input, pauses excluded (virtual time): on the recording poster, typing at most 5 µs of CPU
// per user-perceived character, KeyMap::parse at most 1 µs, and one click's creation and posting; on
// the demo desktop, a click delivered as the desktop takes it (made, posted, hit-tested, the button
// pressed) at most 20 µs.
#include "InputKit/KeyMap.h"
#include "InputKit/SyntheticInput.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeEventPoster.h"
#include "Support/FakePasteboard.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kestrio;

struct InputSession {
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    TestSupport::FakeEventPoster poster;
    TestSupport::FakePasteboard pasteboard;
    ActivityMonitor monitor{nullptr, clock};
    SyntheticInput input{*clock, poster, pasteboard, monitor};
};

// Prose with accented letters (precomposed and combining), CJK and emoji sequences.
std::string mixedText(int repetitions) {
    std::string text;
    for (int i = 0; i < repetitions; ++i) {
        text += "Caf\xC3\xA9 cre\xCC\x80me, \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD "
                "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA plain ascii words. ";
    }
    return text;
}

void TypeUnicode(benchmark::State& state) {
    InputSession session;
    const std::string text = state.range(0) == 0 ? std::string(400, 'x') : mixedText(10);
    std::int64_t characters = 0;
    for (auto _ : state) {
        characters = session.input.typeUnicode(text);
        session.poster.clearPosted();
    }
    state.counters["cpu_per_character"] =
        benchmark::Counter(static_cast<double>(characters),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "ascii" : "mixed");
}
BENCHMARK(TypeUnicode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void KeyMapParse(benchmark::State& state) {
    const char* texts[] = {"return", "cmd+shift+z", " ctrl + alt + forwarddelete ", "cmd++"};
    const char* text = texts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(KeyMap::parse(text));
    }
    state.SetLabel(text);
}
BENCHMARK(KeyMapParse)->DenseRange(0, 3);

void Click(benchmark::State& state) {
    InputSession session;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.input.click(412.5, 300.25, false, 1));
        session.poster.clearPosted();
    }
}
BENCHMARK(Click);

// Clicks an element of the demo desktop: the calculator's "7" (the display fills up to its twelve digits
// and stays), or the checkbox of the settings app, whose window holds some 1,500 elements.
void ClickThroughDesktop(benchmark::State& state) {
    namespace Demo = Platform::DemoDesktop;
    namespace Trees = Platform::DemoAppTrees;
    const auto clock = std::make_shared<Platform::FakeClock>();
    const auto desktop = Demo::make(clock);
    const Platform::Services services = Platform::simulatedServices(desktop);
    ActivityMonitor monitor{services.windowServer, clock};
    SyntheticInput input{*clock, *services.eventPoster, *services.pasteboard, monitor};
    Platform::SimulatedAccessibility& ax = desktop->accessibility();
    const bool calculator = state.range(0) == 0;
    // Launching a running app only brings it to the front.
    const std::int32_t pid =
        *desktop->launch(calculator ? Demo::calculatorBundleId : Demo::settingsBundleId, {});
    const Platform::Rect target = Trees::frameOf(
        ax, *ax.findByIdentifier(pid, calculator ? "calculator.key.seven" : Trees::settingsNotifications));
    const double x = target.origin.x + target.size.width / 2;
    const double y = target.origin.y + target.size.height / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(input.click(x, y, false, 1));
    }
    state.SetLabel(calculator ? "calculator key" : "settings checkbox");
}
BENCHMARK(ClickThroughDesktop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
