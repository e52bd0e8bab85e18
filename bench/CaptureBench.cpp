// Screenshots and text recognition on rendered windows. The capture paths' targets: the whole capture
// and PNG file of the 2880x1800 main display within 150 ms, of a 1600x1200 window within 60 ms (here
// the encode and write part, the capture comes with the simulated desktop's drawing); recognising a
// 1600x1200 window within 1.5 s with the engine warm; the engine's start, paid once per process.
#include "CaptureKit/ScreenshotFiles.h"
#include "Platform/Imaging/Canvas.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/Posix/PosixFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace kestrio;
using Platform::Color;

constexpr Color ink{30, 30, 30, 255};

const char* const prose[] = {
    "Meeting notes for the capture pipeline review, Tuesday 14 March",
    "1. Screenshots land in the private folder and are pruned after an hour.",
    "2. Each window is captured on its own, even when another one covers it.",
    "3. Text recognition reads the labels, values and titles drawn on screen.",
    "Total: 1,234.56 EUR (paid on 2024-01-31), reference KX-2048-B",
    "The quick brown fox jumps over the lazy dog while the clock ticks.",
};

// A window as an app at scale 2 draws it: a title bar, a toolbar of labelled buttons, a sidebar list and
// a page of text, filling `width` x `height` pixels from (left, top).
void drawWindow(Platform::Canvas& canvas, int left, int top, int width, int height) {
    canvas.fillRect(left, top, width, height, {250, 250, 250, 255});
    canvas.fillRect(left, top, width, 56, {228, 228, 228, 255});
    canvas.drawText("Capture Review — Edited", left + width / 2 - 260, top + 38, 26, ink);
    const char* tools[] = {"Bold", "Italic", "Underline", "Align Left", "Center", "Insert Table", "Share"};
    int x = left + 24;
    for (const char* tool : tools) {
        const int labelWidth = canvas.measureText(tool, 24).width;
        canvas.fillRect(x - 8, top + 70, labelWidth + 16, 44, {255, 255, 255, 255});
        canvas.drawText(tool, x, top + 101, 24, ink);
        x += labelWidth + 48;
    }
    const int sidebar = 360;
    canvas.fillRect(left, top + 128, sidebar, height - 128, {238, 240, 244, 255});
    for (int row = 0; top + 190 + row * 52 < top + height - 20; ++row) {
        canvas.drawText("Folder " + std::to_string(row + 1) + " · " + std::to_string(10 + row * 7) + " items",
                        left + 28, top + 190 + row * 52, 24, ink);
    }
    int line = 0;
    for (int y = top + 190; y < top + height - 20; y += 46, ++line) {
        canvas.drawText(prose[line % std::size(prose)], left + sidebar + 40, y, 26, ink);
    }
}

Platform::Image renderedWindow(int width, int height) {
    Platform::Canvas canvas(width, height, {200, 210, 225, 255},
                            Platform::Font::load(Platform::Font::dejaVuSansPath));
    drawWindow(canvas, 0, 0, width, height);
    return canvas.takeImage();
}

// The main display: a desktop colour with two windows on it.
Platform::Image renderedDisplay() {
    Platform::Canvas canvas(2880, 1800, {92, 120, 160, 255},
                            Platform::Font::load(Platform::Font::dejaVuSansPath));
    drawWindow(canvas, 120, 100, 1600, 1200);
    drawWindow(canvas, 1300, 500, 1500, 1200);
    return canvas.takeImage();
}

Platform::Image benchImage(const benchmark::State& state) {
    return state.range(0) == 2880 ? renderedDisplay() : renderedWindow(1600, 1200);
}

void EncodePNG(benchmark::State& state) {
    const Platform::Image image = benchImage(state);
    const Platform::ImageFileCodec codec;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = codec.encodePNG(image)->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pngKB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(EncodePNG)->Arg(2880)->Arg(1600)->Unit(benchmark::kMillisecond);

// What a screenshot tool does once it has the image: encode, then write a new file under a fresh name.
void WriteScreenshotFile(benchmark::State& state) {
    const Platform::Image image = benchImage(state);
    const std::string folder = (std::filesystem::temp_directory_path() / "kestrio-bench-shots").string();
    std::filesystem::create_directories(folder);
    Platform::PosixFileSystem files;
    const Platform::ImageFileCodec codec;
    Platform::TesseractTextRecognizer unused;
    const CaptureTools::ScreenshotOutput output{files, codec, unused};
    for (auto _ : state) {
        Json::Value item;
        CaptureTools::writeAndOCR(image, folder, "display_1", false, item, output);
        if (item.value("success", false) != true) {
            state.SkipWithError("write failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(WriteScreenshotFile)->Arg(2880)->Arg(1600)->Unit(benchmark::kMillisecond);

void RecognizeWindow(benchmark::State& state) {
    const Platform::Image image = renderedWindow(1600, 1200);
    Platform::TesseractTextRecognizer recognizer;
    recognizer.warmUp();
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = recognizer.recognize(image).lines.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(RecognizeWindow)->Unit(benchmark::kMillisecond);

// Four connections recognising a window at the same moment, with a pool of 1 (one engine behind a
// lock), 2 or 4 engines: the time until the last of the four has its answer.
void RecognizeFourAtOnce(benchmark::State& state) {
    const Platform::Image image = renderedWindow(1600, 1200);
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
