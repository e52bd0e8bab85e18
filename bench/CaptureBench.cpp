// Screenshots and text recognition of the simulated desktop as the capture tools take them. Targets:
// capturing the 2880x1800 main display and writing its PNG file within 150 ms, the same for a
// 1600x1200 window within 60 ms; the ocr tool on that window's file within 1.5 s with the engine warm;
// the engine's start, paid once per process. Served through relay and host as an agent calls, seconds
// apart: a capture as fast as one right after the last, without faulting its pictures in afresh.
#include "BenchHost.h"
#include "CaptureKit/OCRSupport.h"
#include "CaptureKit/SCKCapture.h"
#include "CaptureKit/ScreenshotFiles.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/KeptLargeBlocks.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixMemory.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"
#include "Support/ServedCalls.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kestrio;
using Platform::Rect;

const char* const prose[] = {
    "Meeting notes for the capture pipeline review, Tuesday 14 March",
    "1. Screenshots land in the private folder and are pruned after an hour.",
    "2. Each window is captured on its own, even when another one covers it.",
    "3. Text recognition reads the labels, values and titles drawn on screen.",
    "Total: 1,234.56 EUR (paid on 2024-01-31), reference KX-2048-B",
    "The quick brown fox jumps over the lazy dog while the clock ticks.",
};

// A document app whose 800 x 600 point window (1600 x 1200 pixels on the main display) holds a toolbar
// of buttons, a sidebar list and a page of text: some fifty lines.
Platform::SimulatedAppSpec reviewApp() {
    Platform::SimulatedAppSpec spec;
    spec.bundleId = "local.bench.review";
    spec.name = "Review";
    spec.bundlePath = "/Applications/Review.app";
    spec.windows = {{"Capture Review — Edited", {{560, 40}, {800, 600}}}};
    spec.onLaunch = [](Platform::SimulatedDesktop& desktop, std::int32_t pid) {
        Platform::SimulatedNodeBuilder window =
            Platform::DemoAppTrees::firstWindow(desktop.accessibility(), pid);
        const Rect frame = Platform::DemoAppTrees::frameOf(desktop.accessibility(), window.id());
        const double left = frame.origin.x;
        const double top = frame.origin.y;
        double x = left + 12;
        for (const char* tool :
             {"Bold", "Italic", "Underline", "Align Left", "Center", "Insert Table", "Share"}) {
            const double width = 24 + 7.5 * static_cast<double>(std::string_view(tool).size());
            window.add("AXButton").title(tool).frame({{x, top + 34}, {width, 22}});
            x += width + 12;
        }
        for (int row = 0; 86 + row * 26 < frame.size.height - 20; ++row) {
            window.add("AXStaticText")
                .value(Platform::AXValue::ofText("Folder " + std::to_string(row + 1) + " · " +
                                                 std::to_string(10 + row * 7) + " items"))
                .frame({{left + 8, top + 76 + row * 26.0}, {170, 20}});
        }
        int line = 0;
        for (double y = top + 76; y < top + frame.size.height - 30; y += 23, ++line) {
            window.add("AXStaticText")
                .value(Platform::AXValue::ofText(prose[line % std::size(prose)]))
                .frame({{left + 200, y}, {590, 20}});
        }
    };
    return spec;
}

// The demo desktop with the review window in front, its capture service and the files it writes to.
struct CaptureSession {
    CaptureSession() {
        // The memory as the serving programs set it: large blocks go back as they are freed, but for the
        // pictures and their planes, kept at hand until the program is idle, which a run of captures
        // never is.
        Platform::PosixMemory::giveLargeBlocksBack();
        desktop->install(reviewApp());
        desktop->launch("local.bench.review", {});
        std::filesystem::create_directories(folder);
    }
    ~CaptureSession() { std::filesystem::remove_all(folder); }

    // The main display (argument 2880) or the review window (1600).
    Platform::ContentFilter filterFor(std::int64_t target) {
        const Platform::ShareableContent content =
            SCKCapture::shareableContent(capture, *clock, false, 5).value();
        return target == 2880 ? capture.filterForDisplay(content.displays.front())
                              : capture.filterForWindow(content.windows.front());
    }

    Platform::Image captured(std::int64_t target) {
        return *SCKCapture::capture(capture, *clock, filterFor(target), std::nullopt, 10).image;
    }

    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = Platform::DemoDesktop::make(clock);
    std::shared_ptr<Platform::KeptLargeBlocks> pictureMemory =
        std::make_shared<Platform::KeptLargeBlocks>(Platform::KeptLargeBlocks::servingBytes);
    Platform::SimulatedScreenCapture capture{desktop, pictureMemory};
    const std::string folder = (std::filesystem::temp_directory_path() / "kestrio-bench-shots").string();
    Platform::PosixFileSystem files;
    const Platform::ImageFileCodec codec{pictureMemory};
};

// What screenshot_full_display and screenshot_app_window do for one target: capture at the output
// size, encode, and write a new file under a fresh name.
void CaptureToFile(benchmark::State& state) {
    CaptureSession session;
    const Platform::ContentFilter filter = session.filterFor(state.range(0));
    Platform::TesseractTextRecognizer unused;
    const CaptureTools::ScreenshotOutput output{session.files, session.codec, unused};
    for (auto _ : state) {
        Json::Value item;
        const auto captured = SCKCapture::capture(session.capture, *session.clock, filter, std::nullopt, 10);
        CaptureTools::writeCaptured(captured, session.folder, "bench", false, item, output);
        if (item.value("success", false) != true) {
            state.SkipWithError("capture failed");
            break;
        }
    }
}
BENCHMARK(CaptureToFile)->Arg(2880)->Arg(1600)->Unit(benchmark::kMillisecond);

// The parts: drawing the picture, and encoding it.
void Draw(benchmark::State& state) {
    CaptureSession session;
    const Platform::ContentFilter filter = session.filterFor(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SCKCapture::capture(session.capture, *session.clock, filter, std::nullopt, 10));
    }
}
BENCHMARK(Draw)->Arg(2880)->Arg(1600)->Unit(benchmark::kMillisecond);

void EncodePNG(benchmark::State& state) {
    CaptureSession session;
    const Platform::Image image = session.captured(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = session.codec.encodePNG(image)->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pngKB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(EncodePNG)->Arg(2880)->Arg(1600)->Unit(benchmark::kMillisecond);

// The ocr tool on the window's file: reading, decoding and recognising, the engine warm.
void OCRWindowFile(benchmark::State& state) {
    CaptureSession session;
    const std::string path = session.folder + "/window.png";
    session.files.writeNewFile(path, *session.codec.encodePNG(session.captured(1600)));
    Platform::TesseractTextRecognizer recognizer;
    recognizer.warmUp();
    const OCRSupport::Services services{nullptr, session.files, session.codec, recognizer};
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = Json::parseContainer(OCRSupport::answer({{"path", path}}, services)).value()["lines"].size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(OCRWindowFile)->Unit(benchmark::kMillisecond);

// Four connections recognising the window at the same moment, with a pool of 1 (one engine behind a
// lock), 2 or 4 engines: the time until the last of the four has its answer.
void RecognizeFourAtOnce(benchmark::State& state) {
    CaptureSession session;
    const Platform::Image image = session.captured(1600);
    Platform::TesseractTextRecognizer pool(static_cast<std::size_t>(state.range(0)));
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) { // every engine started before the timing
        callers.emplace_back([&] { pool.recognize(image); });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        callers.clear();
        for (int i = 0; i < 4; ++i) {
            callers.emplace_back([&] { pool.recognize(image); });
        }
        for (auto& caller : callers) {
            caller.join();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(RecognizeFourAtOnce)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main display captured through relay and host, as screenshot_full_display does it for an agent,
// the given seconds after the call before: the capture's time, and the host's page faults per capture
// (some 5,000 when its pictures are not kept at hand).
void ServedCaptureAfterAPause(benchmark::State& state) {
    const Bench::BenchHost host;
    TestSupport::SpawnedProgram relay(KESTRIO_RELAY_PROGRAM, host.environment,
                                      TestSupport::SpawnedProgram::Streams::piped);
    int id = 0;
    const auto capture = [&] {
        const Json::Value result =
            TestSupport::toolText(relay, ++id, "screenshot_full_display", {{"displayMatch", "0"}});
        const Json::Value::json_pointer pathAt("/screenshots/0/path");
        if (!result.is_object() || !result.contains(pathAt)) {
            return false;
        }
        std::filesystem::remove(result.at(pathAt).get<std::string>());
        return true;
    };
    if (!capture()) {
        state.SkipWithError("no capture");
        return;
    }
    double faults = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(state.range(0))));
        const double faultsBefore = Bench::minorFaults(host.pid());
        const auto start = std::chrono::steady_clock::now();
        if (!capture()) {
            state.SkipWithError("no capture");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        faults += Bench::minorFaults(host.pid()) - faultsBefore;
    }
    state.counters["faults_per_capture"] = faults / static_cast<double>(state.iterations());
}
BENCHMARK(ServedCaptureAfterAPause)
    ->Arg(0)
    ->Arg(5)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Loading the model into a new engine: what the first recognition of a process pays.
void StartEngine(benchmark::State& state) {
    for (auto _ : state) {
        Platform::TesseractTextRecognizer recognizer;
        if (recognizer.warmUp()) {
            state.SkipWithError("the engine did not start");
            break;
        }
    }
}
BENCHMARK(StartEngine)->Unit(benchmark::kMillisecond);

} // namespace
