#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeTextRecognizer.h"
#include "Support/TemporaryFolder.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrio::TestSupport {

// A simulated session for the capture tools: a virtual clock and a desktop without apps (each test adds
// its own), its drawing capture service and command runner, real files under a private temporary
// folder ($TMPDIR is its "tmp"), the real PNG codec and a scripted recognizer.
class CaptureRig {
public:
    CaptureRig() {
        std::filesystem::create_directory(root / "tmp");
        platform =
            Platform::simulatedServices(desktop, {.imageCodec = std::make_shared<Platform::ImageFileCodec>(),
                                                  .textRecognizer = recognizer,
                                                  .fileSystem = files});
        platform.screenCapture = capture;
    }

    // The temporary screenshots folder the tools write to when no folder is named.
    std::string screenshots() const { return root / "tmp/kestrio-screenshots"; }

    // A running app of its own process; no bundle id when `bundleId` is empty.
    std::int32_t addApp(const std::string& name, const std::string& bundleId) const {
        Platform::SimulatedApp app;
        app.pid = desktop->addProcess("/Applications/" + name + ".app/Contents/MacOS/" + name);
        app.name = name;
        if (!bundleId.empty()) {
            app.bundleId = bundleId;
        }
        desktop->addRunningApp(app);
        return app.pid;
    }

    // A window in front of the others.
    std::uint32_t addWindow(std::int32_t pid, const std::string& title,
                            Platform::Rect frame = {{100, 100}, {120, 80}}) const {
        return desktop->addWindow({0, pid, title, frame, 0, 1.0, true});
    }

    ToolContext context() const { return ToolContext::forPlatform(platform); }

    // The tool's answer, parsed; null when it is not JSON.
    static Json::Value call(const Tool& tool, const Json::Value& arguments = Json::Value::object()) {
        const std::string text = tool.call(arguments);
        const auto parsed = Json::parseContainer(text);
        EXPECT_TRUE(parsed) << text;
        return parsed.value_or(Json::Value());
    }

    TemporaryFolder root;
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = std::make_shared<Platform::SimulatedDesktop>(clock);
    std::shared_ptr<Platform::SimulatedScreenCapture> capture =
        std::make_shared<Platform::SimulatedScreenCapture>(desktop);
    std::shared_ptr<Platform::PosixFileSystem> files = std::make_shared<Platform::PosixFileSystem>(
        Platform::PosixFileSystem::TemporaryRoots{root / "tmp", "/nonexistent"});
    std::shared_ptr<FakeTextRecognizer> recognizer =
        std::make_shared<FakeTextRecognizer>(Platform::TextRecognition::ofLines({"Read", "back"}));
    Platform::Services platform;
};

} // namespace kestrio::TestSupport
