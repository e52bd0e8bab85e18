/*
 * Tests for makeFullServer, which builds a full MCP server from a host context. Each test builds a
 * simulated desktop host (DesktopHost, or CapturingHost with real image, text-recognition and file
 * pieces), calls tools through callResult, and checks the answers against the demo desktop's
 * state. The tests cover the tool order and which tools sit inside a DeferringTool with which
 * InterruptionProfile. They also check that wrapped tools wait on the host's single input gate
 * while batch steps run unwrapped. Other checks: every server reads the host's one
 * ActivityMonitor, element references stay per server, and two hosts keep separate desktops.
 * Screenshots come out as PNG files whose text OCR reads back.
 */
#include "HostKit/DeferringTool.h"
#include "HostKit/FullServer.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/DemoApps.h"
#include "Support/DesktopHost.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace kestrio {
namespace {

using TestSupport::callResult;
using TestSupport::DesktopHost;
namespace DemoApps = TestSupport::DemoApps;

// Returns the first tool that is a CheckUserActivityTool, found by dynamic_cast, and throws
// logic_error when there is none; the tests compare its monitor's address with the host's monitor.
const CheckUserActivityTool& activityTool(const MCPServer& server) {
    for (const ToolPtr& tool : server.tools()) {
        if (const auto* found = dynamic_cast<const CheckUserActivityTool*>(tool.get())) {
            return *found;
        }
    }
    throw std::logic_error("no check_user_activity tool");
}

TEST(FullServer, EachModulesToolsInTheirOrderThenTheBatchOverThem) {
    DesktopHost fixture;
    const MCPServer server = makeFullServer(fixture.host);
    std::vector<std::string> names;
    for (const ToolPtr& tool : server.tools()) {
        names.push_back(tool->name());
    }
    // The list is compared as a whole, so both membership and order matter: the module tools come
    // in their fixed order and "batch" comes last.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "list_running_apps", "list_simulators", "sim", "open", "check_user_activity", "version",
                  // The accessibility tools.
                  "find_elements", "element_detail", "focused_element", "element_at", "set_value",
                  "focus_keyboard", "reveal", "wait_for", "window", "menu_pick", "get_changes", "kill", "app",
                  "control_app", "launch_app", "action", "press", "change_text", "change_value", "click",
                  "type", "expand", "refresh",
                  // The capture tools.
                  "screenshot_app_window", "screenshot_full_display", "screenshot_simulator",
                  "list_connected_displays", "list_app_windows", "ocr",
                  // The input tools.
                  "click_point", "scroll", "key", "hover", "drag", "batch"}));
    // The last tool must be a DeferringTool whose inner tool is the BatchTool, with an overall
    // budget of exactly 45 seconds.
    const auto* wrapper = dynamic_cast<const DeferringTool*>(server.tools().back().get());
    ASSERT_TRUE(wrapper);
    const auto* batch = dynamic_cast<const BatchTool*>(wrapper->inner().get());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->overallBudget(), 45.0);

    // Steps reach the tools before the batch, unwrapped and without the activity header.
    MCPServer serving = makeFullServer(fixture.host);
    // A one-step batch calling list_simulators: the step's result lacks userActivity while the
    // batch's own result has it, so the header is added only at the outer call.
    const Json::Value result = callResult(serving, "batch", {{"steps", {{{"tool", "list_simulators"}}}}});
    EXPECT_EQ(result["results"][0]["result"][0]["udid"], Platform::DemoDesktop::phoneUdid);
    EXPECT_FALSE(result["results"][0]["result"][0].contains("userActivity"));
    EXPECT_TRUE(result.contains("userActivity"));
}

TEST(FullServer, WrapsExactlyTheToolsThatInterruptTheUserInTheirPlaces) {
    // The three shared profiles differ as built here: "moves" and "acts" both use
    // DeferMode::always and differ only in the second flag, and "focuses" uses
    // DeferMode::focusTool; only batch has the third flag set.
    const InterruptionProfile moves{DeferMode::always, true, false};
    const InterruptionProfile acts{DeferMode::always, false, false};
    const InterruptionProfile focuses{DeferMode::focusTool, false, false};
    const std::map<std::string, InterruptionProfile> expected = {
        {"click_point", moves},
        {"hover", moves},
        {"drag", moves},
        {"click", moves},
        {"type", moves},
        {"scroll", acts},
        {"key", acts},
        {"window", acts},
        {"menu_pick", acts},
        {"open", focuses},
        {"launch_app", focuses},
        {"app", focuses},
        {"control_app", focuses},
        {"batch", {DeferMode::always, true, true}},
    };
    // The table that makeFullServer draws from must equal this map exactly, so a tool added to it
    // without an entry here fails.
    EXPECT_EQ(interruptionProfiles(), expected);

    DesktopHost fixture;
    const MCPServer server = makeFullServer(fixture.host);
    std::size_t wrapped = 0;
    for (const ToolPtr& tool : server.tools()) {
        SCOPED_TRACE(tool->name());
        const auto* wrapper = dynamic_cast<const DeferringTool*>(tool.get());
        const auto profile = expected.find(tool->name());
        // A tool is wrapped exactly when its name is in the map; SCOPED_TRACE names the tool, and
        // the assertion stops at the first mismatch.
        ASSERT_EQ(wrapper != nullptr, profile != expected.end());
        if (wrapper) {
            ++wrapped;
            EXPECT_EQ(wrapper->profile(), profile->second);
            // The wrapping is one layer deep, and the wrapper reports the inner tool's descriptor
            // unchanged.
            EXPECT_FALSE(dynamic_cast<const DeferringTool*>(wrapper->inner().get()));
            EXPECT_EQ(wrapper->descriptor(), wrapper->inner()->descriptor());
        }
    }
    // Counting the wrapped tools proves that every one of the 14 expected names was found among
    // the server's tools.
    EXPECT_EQ(wrapped, expected.size());
}

// Another connection holds the host's one input gate: a served click waits for it and gives up, while
// a batch's step, which runs unwrapped inside the batch's own hold, clicks at once.
TEST(FullServer, WrappedToolsShareTheHostsGateAndBatchStepsRunUnwrapped) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    Platform::SimulatedAccessibility& ax = fixture.desktop->accessibility();
    const std::int32_t calculator =
        DemoApps::pidOf(*fixture.desktop, Platform::DemoDesktop::calculatorBundleId);
    const auto display = *ax.findByIdentifier(calculator, Platform::DemoAppTrees::calculatorDisplay);
    const Platform::Point seven =
        DemoApps::centre(ax, *ax.findByIdentifier(calculator, "calculator.key.seven"));
    const Json::Value atSeven = {{"x", seven.x}, {"y", seven.y}};
    // The test takes the host's input gate before any call, so the served click below finds it
    // held.
    ASSERT_TRUE(fixture.host.services().inputGate->tryAcquire());

    const double start = fixture.clock->monotonicNow();
    // On the fake clock the click waits about gateWindowSeconds (within 0.2 s), then answers
    // "input_busy"; the display still reads "0", so nothing was pressed.
    EXPECT_EQ(callResult(server, "click_point", atSeven)["error"], "input_busy");
    EXPECT_NEAR(fixture.clock->monotonicNow() - start, DeferringTool::gateWindowSeconds, 0.2);
    EXPECT_EQ(DemoApps::text(ax, display), "0");

    // Calling the batch's inner tool directly skips the wrapper's wait for the gate, so the step
    // clicks the seven key at once and the display reads "7".
    const auto& batch = dynamic_cast<const DeferringTool&>(*server.tools().back()).inner();
    const Json::Value result =
        *Json::parseContainer(batch->call({{"steps", {{{"tool", "click_point"}, {"arguments", atSeven}}}}}));
    EXPECT_EQ(result["results"][0]["result"]["ok"], true) << result.dump();
    EXPECT_EQ(DemoApps::text(ax, display), "7");
    // The gate taken at the start is released here.
    fixture.host.services().inputGate->release();
}

TEST(FullServer, TheActivityHeaderReadsTheHostsOneMonitor) {
    DesktopHost fixture;
    MCPServer server = makeFullServer(fixture.host);
    // The user moved the mouse 2 s ago; the system itself typed a key just now.
    fixture.desktop->addUserEvent(Platform::EventType::mouseMoved);
    // Advancing 2 s after the user's mouse move makes the header report mouseIdleMs as 2000.
    fixture.clock->advance(2.0);
    fixture.desktop->recordInput(Platform::EventType::keyDown, true);
    // Noting a synthetic keyboard event on the host's own monitor is what makes the header report
    // mayReflectOwnInput as true.
    fixture.host.tools().activityMonitor->noteSyntheticInput(ActivityMonitor::SyntheticKind::keyboard);

    // sim with action "none" is called here only for the userActivity header on its reply.
    const Json::Value header = callResult(server, "sim", {{"action", "none"}})["userActivity"];
    EXPECT_EQ(header["mouseIdleMs"], 2000);
    EXPECT_EQ(header["mayReflectOwnInput"], true);
    // Address equality shows that the tool reads the host's monitor object itself.
    EXPECT_EQ(&activityTool(server).monitor(), fixture.host.tools().activityMonitor.get());
}

TEST(FullServer, ServersAssembledOnRacingThreadsShareTheOneMonitor) {
    DesktopHost fixture;
    std::vector<const ActivityMonitor*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Eight threads each build a server at the same time and keep only its monitor's address;
        // the server itself is a temporary.
        threads.emplace_back([&, i] { seen[i] = &activityTool(makeFullServer(fixture.host)).monitor(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every address must match the host's one monitor, so building servers concurrently never
    // makes a second monitor.
    for (const ActivityMonitor* monitor : seen) {
        EXPECT_EQ(monitor, fixture.host.tools().activityMonitor.get());
    }
}

TEST(FullServer, ServersAssembledAtOnceKeepTheirOwnElementReferences) {
    DesktopHost fixture;
    std::vector<std::optional<MCPServer>> servers(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // The optionals let each thread construct its server in place in its own slot; slot 0
        // issues references and slot 1 is the other connection.
        threads.emplace_back([&, i] { servers[i].emplace(makeFullServer(fixture.host)); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    MCPServer& issuing = *servers[0];
    MCPServer& other = *servers[1];

    // control_app on the issuing server produces element references, so "e1" then resolves there
    // without an error.
    const Json::Value editor = callResult(issuing, "control_app", {{"identity", "Text Editor"}});
    ASSERT_EQ(editor["success"], true) << editor;
    const Json::Value detail = callResult(issuing, "element_detail", {{"ref", "e1"}});
    EXPECT_EQ(detail.value("error", ""), "") << detail;
    // The other connection has issued nothing: the same reference means nothing there.
    EXPECT_NE(callResult(other, "element_detail", {{"ref", "e1"}}).value("error", ""), "");
    // After the other server issues its own references, "e1" still resolves on the issuing server,
    // so one server's references do not disturb another's.
    EXPECT_EQ(callResult(other, "control_app", {{"identity", "Text Editor"}})["success"], true);
    EXPECT_EQ(callResult(issuing, "element_detail", {{"ref", "e1"}}).value("error", ""), "");
}

TEST(FullServer, TwoHostsInOneProcessServeTheirOwnDesktops) {
    DesktopHost first;
    DesktopHost second;
    // Ending the second desktop's frontmost process leaves it one running app while the first
    // keeps two; the counts show each server reads its own host.
    second.desktop->endProcess(*second.desktop->frontmostPid());
    MCPServer firstServer = makeFullServer(first.host);
    MCPServer secondServer = makeFullServer(second.host);
    EXPECT_EQ(callResult(firstServer, "list_running_apps").size(), 2u);
    EXPECT_EQ(callResult(secondServer, "list_running_apps").size(), 1u);
}

// A host on the demo desktop with the real machine's screenshot pieces: files under a private
// temporary folder, PNG files and text recognition.
struct CapturingHost {
    // A private temporary folder; the file system's temporary roots are built from its path, so
    // screenshots land under it.
    TestSupport::TemporaryFolder root;
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = Platform::DemoDesktop::make(clock);
    std::shared_ptr<Platform::TesseractTextRecognizer> recognizer =
        std::make_shared<Platform::TesseractTextRecognizer>(1);
    // The simulated services take the demo desktop plus a real PNG codec, the Tesseract
    // recognizer, and a POSIX file system whose temporary roots are the folder and "/nonexistent".
    HostContext host{Platform::simulatedServices(
        desktop, {.imageCodec = std::make_shared<Platform::ImageFileCodec>(),
                  .textRecognizer = recognizer,
                  .fileSystem = std::make_shared<Platform::PosixFileSystem>(
                      Platform::PosixFileSystem::TemporaryRoots{root.path(), "/nonexistent"})})};
};

// True only when the JSON array has the exact string as one whole element; a label inside a longer
// line does not count.
bool holds(const Json::Value& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), Json::Value(line)) != lines.end();
}

TEST(FullServer, TheCaptureToolsShowTheDemoDesktopAndReadItBack) {
    CapturingHost fixture;
    MCPServer server = makeFullServer(fixture.host);

    // The demo desktop has two displays; the first is the main one and is 2880 pixels wide.
    const Json::Value displays = callResult(server, "list_connected_displays")["displays"];
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]["isMain"], true);
    EXPECT_EQ(displays[0]["pixelWidth"], 2880);

    // The pattern "*" matches every app: the calculator's window comes first and the text editor's
    // "Untitled" second.
    const Json::Value windows = callResult(server, "list_app_windows", {{"appMatch", "*"}})["windows"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]["appName"], "Calculator");
    EXPECT_EQ(windows[1]["title"], "Untitled");

    // The calculator shows 42 after two presses; its screenshot is a PNG whose text reads back.
    Platform::SimulatedAccessibility& ax = fixture.desktop->accessibility();
    const auto calculator = windows[0]["pid"].get<std::int32_t>();
    // Pressing four and then two through AXPress makes the calculator display read 42 before the
    // screenshot.
    for (const char* key : {"calculator.key.four", "calculator.key.two"}) {
        ASSERT_EQ(ax.performAction(ax.handle(*ax.findByIdentifier(calculator, key)), "AXPress"),
                  Platform::AXError::success);
    }
    const Json::Value shot = callResult(server, "screenshot_app_window", {{"appMatch", "calculator"}});
    ASSERT_EQ(shot["succeeded"], 1) << shot.dump();
    const std::string path = shot["screenshots"][0]["path"].get<std::string>();
    // rfind with start 0 checks for a prefix: the path must begin with the folder's
    // kestrio-screenshots/calculator_.
    EXPECT_EQ(path.rfind(fixture.root / "kestrio-screenshots/calculator_", 0), 0u) << path;
    // OCR of the saved file must return the title, the 42 and every key label, each as a line of
    // its own.
    const Json::Value lines = callResult(server, "ocr", {{"path", path}})["lines"];
    for (const char* label :
         {"Calculator", "42", "C", "%", "7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "="}) {
        EXPECT_TRUE(holds(lines, label)) << label << " not in " << lines.dump();
    }

    // displayMatch "0" selects the first display, whose displayId is 1.
    const Json::Value display = callResult(server, "screenshot_full_display", {{"displayMatch", "0"}});
    EXPECT_EQ(display["screenshots"][0]["success"], true);
    EXPECT_EQ(display["screenshots"][0]["displayId"], 1);

    // With performOCR set, the simulator screenshot's recognized text must include the phone's
    // name.
    const Json::Value phone = callResult(server, "screenshot_simulator", {{"performOCR", true}});
    EXPECT_EQ(phone["screenshots"][0]["udid"], Platform::DemoDesktop::phoneUdid);
    EXPECT_NE(phone["screenshots"][0]["ocrText"].get<std::string>().find("Demo Phone 15"), std::string::npos);
}

} // namespace
} // namespace kestrio
