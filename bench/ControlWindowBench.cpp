// The control app's window, drawn offscreen over a model whose host answers at once: opening it until
// the first host answers are shown, and the monitor's rows with 500 events (one more event arriving
// while all are listed; switching from the newest ten to all 500).

#include "ControlWindow/ControlWindow.h"

#include "ControlWindow/WindowRig.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using kestrio::TestSupport::WindowRig;

std::string eventText(int number) {
    return R"({"timestamp":"2025-01-31T09:15:02.123Z","sessionId":"6F1C","client":"relay","call":"{\"method\":\"tools/call\",\"n\":)" +
           std::to_string(number) + R"(}","response":")" + std::string(400, 'r') + R"("})";
}

// A shown window whose monitor holds 500 events.
struct FullMonitor : WindowRig {
    int sent = 0;

    FullMonitor() {
        window->resize(600, 800);
        window->show();
        model->startDebugMonitoring();
        host().messages.back().replyBool(true);
        for (int number = 0; number < 500; ++number) {
            send();
        }
        QApplication::processEvents();
    }
    void send() {
        hosts.connections.back()->sink->debugEvent(eventText(++sent));
        mainThread.runPending();
    }
};

void BM_OpenWindowUntilFirstAnswersShown(benchmark::State& state) {
    kestrio::TestSupport::windowApplication();
    for (auto _ : state) {
        WindowRig rig;
        rig.window->show();
        rig.answer("buildInfo", kestrio::BuildInfo{"0.2.44", "46", "abc", std::nullopt}.jsonString());
        rig.answer("activityConfig", kestrio::ActivityConfig::disabled.jsonString());
        rig.answer("bodyLogging", "0");
        QApplication::processEvents();
        benchmark::DoNotOptimize(rig.window->isVisible());
    }
}
BENCHMARK(BM_OpenWindowUntilFirstAnswersShown)->Unit(benchmark::kMillisecond);

void BM_EventArrivesWithAll500Listed(benchmark::State& state) {
    FullMonitor monitor;
    monitor.model->setShowAllDebugEvents(true);
    QApplication::processEvents();
    for (auto _ : state) {
        monitor.send();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EventArrivesWithAll500Listed)->Unit(benchmark::kMillisecond);

void BM_ShowAll500(benchmark::State& state) {
    FullMonitor monitor;
    for (auto _ : state) {
        monitor.model->setShowAllDebugEvents(true);
        QApplication::processEvents();
        state.PauseTiming();
        monitor.model->setShowAllDebugEvents(false);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowAll500)->Unit(benchmark::kMillisecond);

} // namespace
