/*
 * Tests the tool that screenshots booted iOS simulators, run over the rig's demo desktop or over a
 * scripted command runner. Devices are matched by their whole udid in any case, or by name. They
 * are sorted by udid, capped at five by default, written as PNGs to the screenshots folder, and
 * read by OCR when asked. The scripted runner shows how exit codes, missing or undecodable files,
 * and the shared time budget decide each item, and which timeouts the commands get.
 */
#include "CaptureKit/Tools/ScreenshotSimulatorTool.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Support/CaptureRig.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrio {
namespace {

// The full answer for every failing match case below: only error and howToFix.
constexpr const char* noMatchHowToFix =
    "No booted simulator matched. Boot one, or see list_simulators; \"\"/\"*\" captures all booted.";

// Copies the demo phone and overrides its udid, name and state, so every device here has the same
// screen.
Platform::SimulatedDevice device(std::string udid, std::string name, std::string state = "Booted") {
    Platform::SimulatedDevice made = Platform::DemoDesktop::phone();
    made.udid = std::move(udid);
    made.name = std::move(name);
    made.state = std::move(state);
    return made;
}

class ScreenshotSimulatorToolTest : public ::testing::Test {
protected:
    TestSupport::CaptureRig rig;

    Json::Value call(const Json::Value& arguments) {
        return rig.call(ScreenshotSimulatorTool(rig.context()), arguments);
    }

    static std::vector<std::string> udids(const Json::Value& result) {
        std::vector<std::string> found;
        for (const Json::Value& item : result["screenshots"]) {
            found.push_back(item["udid"].get<std::string>());
        }
        return found;
    }
};

TEST_F(ScreenshotSimulatorToolTest, EachBootedDeviceBecomesAPNGOfItsScreen) {
    // The devices are added out of udid order and one is shut down, so only the two booted ones
    // are captured, sorted by udid.
    rig.desktop->addDevice(device("BBBB-2", "Demo Pad"));
    rig.desktop->addDevice(device("AAAA-1", "Demo Phone 15 Pro"));
    rig.desktop->addDevice(device("CCCC-3", "Switched Off", "Shutdown"));
    const Json::Value result = call({{"maxScreenshots", 20}});
    EXPECT_EQ(udids(result), (std::vector<std::string>{"AAAA-1", "BBBB-2"}));
    EXPECT_FALSE(result.contains("truncated"));
    const Json::Value& phone = result["screenshots"][0];
    EXPECT_EQ(phone["appName"], "Demo Phone 15 Pro");
    EXPECT_EQ(phone["success"], true);
    const std::string path = phone["path"].get<std::string>();
    // After simulator_, the file name takes the device name in lower case with spaces turned into
    // underscores.
    EXPECT_EQ(path.rfind(rig.screenshots() + "/simulator_demo_phone_15_pro_", 0), 0u) << path;
    const auto image = rig.platform.imageCodec->decode(
        std::get<std::string>(rig.files->readFile(path, Platform::FileSystem::anySize)));
    ASSERT_TRUE(image);
    // The PNG has the demo phone's screen width.
    EXPECT_EQ(image->width, 1179u);
    EXPECT_EQ(result["guidance"][1].get<std::string>().find("ocr(path: \"" + path + "\")"), 2u);

    // match is case-insensitive, so "pad" finds Demo Pad; with OCR on, guidance is dropped.
    const Json::Value read = call({{"match", "pad"}, {"performOCR", true}});
    EXPECT_EQ(read["screenshots"][0]["ocrText"], "Read\nback");
    EXPECT_FALSE(read.contains("guidance"));
}

TEST_F(ScreenshotSimulatorToolTest, DevicesMatchByWholeUdidAnyCaseOrByName) {
    rig.desktop->addDevice(device("6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b", "Demo Phone"));
    struct Case {
        Json::Value arguments;
        bool found;
    };
    const Case cases[] = {
        {{{"match", "6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"}}, true},
        {{{"match", "6F1C2A7E"}}, false}, // part of a udid is not a name
        {{{"match", "DEMO"}}, true},
        {{{"match", "*"}}, true},
        {{{"match", "Watch"}}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.dump());
        const Json::Value result = call(test.arguments);
        EXPECT_EQ(result.contains("screenshots"), test.found);
        // Each miss answers exactly the error and howToFix, with nothing more.
        if (!test.found) {
            EXPECT_EQ(result, (Json::Value{{"error", "no_match"}, {"howToFix", noMatchHowToFix}}));
        }
    }
}

TEST_F(ScreenshotSimulatorToolTest, NoBootedDeviceIsNoMatchAndAStringFlagIsRefusedFirst) {
    // With no devices at all the answer is no_match, not an empty list.
    EXPECT_EQ(call(Json::Value::object())["error"], "no_match");
    // performOCR is checked before targetFolder.
    EXPECT_EQ(call({{"performOCR", "yes"}, {"targetFolder", "relative"}})["error"], "invalid_performOCR");
    EXPECT_EQ(call({{"targetFolder", "relative"}})["error"],
              "targetFolder must be an absolute path (got \"relative\").");
}

TEST_F(ScreenshotSimulatorToolTest, TwelveBootedDevicesGiveTheFirstFive) {
    // The devices are added in reverse with one shared name; sorting by udid and the default cap
    // of five keep UDID-01 to UDID-05.
    for (int index = 12; index >= 1; --index) {
        rig.desktop->addDevice(
            device("UDID-" + std::string(index < 10 ? "0" : "") + std::to_string(index), "Phone"));
    }
    const Json::Value result = call(Json::Value::object());
    EXPECT_EQ(udids(result),
              (std::vector<std::string>{"UDID-01", "UDID-02", "UDID-03", "UDID-04", "UDID-05"}));
    EXPECT_EQ(result["truncated"], (Json::Value{{"captured", 5}, {"dropped", 7}, {"matched", 12}}));
}

// A simulator control command listing four devices, whose captures end as each udid says, taking 20 s each.
class ScriptedSimctl final : public Platform::CommandRunner {
public:
    explicit ScriptedSimctl(std::shared_ptr<Platform::FakeClock> clock) : clock_(std::move(clock)) {}

    std::vector<double> timeouts;

    // Records the timeout each listing asks for, then exits 0 with JSON listing four devices under
    // one runtime key, each named by its udid.
    Captured runCapturing(const std::string&, const std::vector<std::string>&, bool,
                          double timeoutSeconds) override {
        timeouts.push_back(timeoutSeconds);
        Json::Value devices = Json::Value::array();
        for (const char* udid : {"a-exit-3", "b-no-file", "c-not-an-image", "d-late"}) {
            devices.push_back({{"udid", udid}, {"name", udid}});
        }
        return {0,
                Json::Value{{"devices", {{"com.apple.CoreSimulator.SimRuntime.iOS-17-0", devices}}}}.dump()};
    }

    // Each capture takes 20 s of fake time. a-exit-3 exits 3, c-not-an-image writes text to the
    // path, and the others write nothing and exit 0.
    Outcome runDiscardingOutput(const std::string&, const std::vector<std::string>& arguments,
                                double timeoutSeconds) override {
        timeouts.push_back(timeoutSeconds);
        clock_->advance(20);
        // The udid and the output path are read from the third and fifth arguments, so these
        // positions must match what the tool passes.
        const std::string& udid = arguments.at(2);
        const std::string& path = arguments.at(4);
        if (udid == "a-exit-3") {
            return {Outcome::Kind::exited, 3};
        }
        if (udid == "c-not-an-image") {
            std::ofstream(path) << "not a picture";
        }
        return {Outcome::Kind::exited, 0};
    }

private:
    std::shared_ptr<Platform::FakeClock> clock_;
};

TEST_F(ScreenshotSimulatorToolTest, EachCaptureEndsAsTheCommandDidAndMayOutlastTheBudget) {
    const auto simctl = std::make_shared<ScriptedSimctl>(rig.clock);
    rig.platform.commandRunner = simctl;
    const double start = rig.clock->monotonicNow();
    const Json::Value result = call({{"performOCR", true}});
    const Json::Value& items = result["screenshots"];
    // A nonzero exit fails the item and reports its status.
    EXPECT_EQ(items[0], (Json::Value{{"udid", "a-exit-3"},
                                     {"appName", "a-exit-3"},
                                     {"success", false},
                                     {"error", "simulator_capture_failed (status 3)"}}));
    // Exit 0 with no file written still fails the item, and reports status 0.
    EXPECT_EQ(items[1]["error"], "simulator_capture_failed (status 0)");
    // A file that is no image still counts as written.
    EXPECT_EQ(items[2]["success"], true);
    // The written file counts as a capture, but OCR on it fails.
    EXPECT_EQ(items[2]["ocrSuccess"], false);
    EXPECT_EQ(items[2]["ocrError"], "could not decode image for OCR");
    // Three captures took 60 s: the budget only kept the fourth from starting.
    EXPECT_EQ(items[3]["error"], "skipped: overall capture budget exceeded");
    EXPECT_EQ(result["budgetSkipped"], 1);
    EXPECT_EQ(result["succeeded"], 1);
    // The third capture started at 40 s of elapsed time, and by 60 s the budget was spent, so the
    // fourth was skipped.
    EXPECT_DOUBLE_EQ(rig.clock->monotonicNow() - start, 60);
    // The listing gets the budget left, at most 30 s; each capture a fixed 30 s.
    EXPECT_EQ(simctl->timeouts, (std::vector<double>{30, 30, 30, 30}));
}

} // namespace
} // namespace kestrio
