/*
 * Tests the tool that captures the windows of matching apps to PNG files. Most tests run it over
 * the capture rig; a subclass runs it over a scripted capture service instead. Each test calls the
 * tool with JSON arguments and reads the screenshots array, the succeeded and budgetSkipped
 * counts, the truncation report and the guidance. Files go to the rig's screenshots folder unless
 * targetFolder names another. The cases fix the order of argument checks, the clamping of
 * maxScreenshots, the sort order, the OCR results, and how captures that hang or fail spend a
 * shared time budget.
 */
#include "CaptureKit/ScreenRecordingGate.h"
#include "CaptureKit/Tools/ScreenshotAppWindowTool.h"
#include "Support/CaptureRig.h"
#include "Support/FakeScreenCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrio {
namespace {

// The item error a capture gets when its image never arrives within its wait.
constexpr const char* timedOut =
    "capture_failed: The operation could not be completed. (CaptureKit.CaptureError error 0.)";

class ScreenshotAppWindowToolTest : public ::testing::Test {
protected:
    TestSupport::CaptureRig rig;

    Json::Value call(const Json::Value& arguments) {
        const ScreenshotAppWindowTool tool(rig.context(),
                                           CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
        return rig.call(tool, arguments);
    }

    // Reads the windowTitle of each captured item, in answer order.
    std::vector<std::string> titles(const Json::Value& result) {
        std::vector<std::string> found;
        for (const Json::Value& item : result["screenshots"]) {
            found.push_back(item["windowTitle"].get<std::string>());
        }
        return found;
    }
};

TEST_F(ScreenshotAppWindowToolTest, WithoutScreenRecordingNothingIsReadOrMade) {
    rig.capture->setScreenRecordingGranted(false);
    const ScreenshotAppWindowTool tool(rig.context(),
                                       CaptureTools::screenRecordingCheck(rig.platform.screenCapture));
    // The bad appMatch and onScreenOnly are never looked at, and the screenshots folder is not
    // created.
    EXPECT_EQ(tool.call({{"appMatch", true}, {"onScreenOnly", "yes"}}),
              CaptureTools::screenRecordingNotGranted);
    EXPECT_FALSE(std::filesystem::exists(rig.screenshots()));
}

TEST_F(ScreenshotAppWindowToolTest, ArgumentsAreCheckedInOrderAndTheFirstFailureAnswers) {
    rig.addWindow(rig.addApp("Notes", "local.test.notes"), "List");
    struct Case {
        const char* name;
        Json::Value arguments;
        Json::Value error;
    };
    // Checks run in this order: the booleans, which must be JSON booleans; then targetFolder,
    // which must be absolute; then appMatch, which must be present and text; and last the window
    // matching.
    const Case cases[] = {
        {"a boolean as text", {{"onScreenOnly", "true"}, {"appMatch", true}}, "invalid_onScreenOnly"},
        {"a boolean as a number", {{"excludeZeroAlpha", 1}}, "invalid_excludeZeroAlpha"},
        {"a null boolean", {{"performOCR", nullptr}}, "invalid_performOCR"},
        {"the folder before the app",
         {{"targetFolder", "shots"}},
         "targetFolder must be an absolute path (got \"shots\")."},
        {"no app matcher", Json::Value::object(), "missing_appMatch"},
        {"an app matcher that is no text", {{"appMatch", true}}, "invalid_appMatch"},
        {"no window of the app", {{"appMatch", "Mail"}}, "no_match"},
        {"no window of the title", {{"appMatch", "notes"}, {"windowMatch", "Other"}}, "no_match"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(call(test.arguments)["error"], test.error);
    }
    // A no_match answer also carries howToFix, which points to list_app_windows.
    EXPECT_EQ(call({{"appMatch", "x"}})["howToFix"],
              "No window matched appMatch/windowMatch. Use list_app_windows to see what's open.");
    // The temporary folder was made on the way, before the app matcher was read.
    EXPECT_TRUE(std::filesystem::is_directory(rig.screenshots()));
}

TEST_F(ScreenshotAppWindowToolTest, TheLimitKeepsTheFirstOneToTenAndReportsWhatItDropped) {
    const std::int32_t pid = rig.addApp("Many", "local.test.many");
    // The twelve windows are added from W12 down, zero-padded so that their titles sort like their
    // numbers.
    for (int index = 12; index >= 1; --index) {
        rig.addWindow(pid, "W" + std::string(index < 10 ? "0" : "") + std::to_string(index),
                      {{10, 10}, {40, 30}});
    }
    struct Case {
        Json::Value limit;
        std::size_t captured;
    };
    // maxScreenshots is cut to a whole number and held to 1..10, so 0 and -3 give 1, 10.9 gives
    // 10, and 50 and 1e300 give 10. A string or a boolean is treated as absent, which falls back
    // to the default of 5.
    const Case cases[] = {{0, 1},   {-3, 1},  {1, 1},    {2, 2},     {10.9, 10},
                          {50, 10}, {"7", 5}, {true, 5}, {1e300, 10}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.limit.dump());
        const Json::Value result = call({{"appMatch", "*"}, {"maxScreenshots", test.limit}});
        EXPECT_EQ(result["screenshots"].size(), test.captured);
        EXPECT_EQ(result["succeeded"], test.captured);
    }
    const Json::Value byDefault = call({{"appMatch", "many"}, {"windowMatch", "*"}});
    // Titles come back sorted from W01 up, even though W12 was added first, and the default keeps
    // five of the twelve, so 5 captured + 7 dropped = 12 matched.
    EXPECT_EQ(titles(byDefault), (std::vector<std::string>{"W01", "W02", "W03", "W04", "W05"}));
    EXPECT_EQ(byDefault["truncated"], (Json::Value{{"captured", 5}, {"dropped", 7}, {"matched", 12}}));
    // Only W01..W09 contain "W0". That is nine windows under a cap of 10, so nothing is dropped
    // and truncated is left out.
    EXPECT_FALSE(
        call({{"appMatch", "*"}, {"windowMatch", "W0"}, {"maxScreenshots", 10}}).contains("truncated"));
}

TEST_F(ScreenshotAppWindowToolTest, EachWindowBecomesAPNGOfItsOwnInTheSortedOrder) {
    // "beta" in lower case and "Alpha" with a capital show that app order puts capitals first.
    // Bare has no bundle id, plus one fully transparent window and one untitled window.
    const std::int32_t beta = rig.addApp("beta", "local.test.beta");
    const std::int32_t alpha = rig.addApp("Alpha", "local.test.alpha");
    const std::int32_t bare = rig.addApp("Bare", "");
    rig.addWindow(beta, "Main", {{100, 100}, {120, 80}});
    const std::uint32_t hidden = rig.addWindow(alpha, "Minimised");
    rig.desktop->setWindowOnScreen(hidden, false);
    rig.addWindow(alpha, "Second", {{1500, 100}, {90, 60}}); // on the second display, at scale 1
    rig.addWindow(alpha, "First");
    rig.desktop->addWindow({0, bare, "Clear", {{0, 0}, {50, 50}}, 0, 0.0, true});
    rig.desktop->addWindow({0, bare, "", {{0, 0}, {50, 50}}, 0, 1.0, true});

    // An empty appMatch matches every app, the same as "*".
    const Json::Value result = call({{"appMatch", ""}, {"maxScreenshots", 10}});
    // On screen first, then by app (capitals first), then by title; the transparent one left out.
    EXPECT_EQ(titles(result), (std::vector<std::string>{"First", "Second", "", "Main", "Minimised"}));
    EXPECT_EQ(result["succeeded"], 5);
    const Json::Value& second = result["screenshots"][1];
    EXPECT_EQ(second["appName"], "Alpha");
    EXPECT_EQ(second["display"], "External Display");
    EXPECT_EQ(result["screenshots"][0]["display"], "Built-in Display");
    const std::string path = second["path"].get<std::string>();
    // The file name starts with the app name in lower case, here alpha_, inside the rig's
    // screenshots folder.
    EXPECT_EQ(path.rfind(rig.screenshots() + "/alpha_", 0), 0u) << path;
    const auto bytes = rig.files->readFile(path, Platform::FileSystem::anySize);
    ASSERT_TRUE(std::holds_alternative<std::string>(bytes));
    // Reading the file back and decoding it proves that a PNG the size of the window was written.
    const auto image = rig.platform.imageCodec->decode(std::get<std::string>(bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 90u);
    EXPECT_EQ(image->height, 60u);
    // The second guidance line suggests OCR on the first screenshot's path, after two spaces of
    // indent.
    EXPECT_EQ(result["guidance"][1].get<std::string>().find(
                  "ocr(path: \"" + result["screenshots"][0]["path"].get<std::string>() + "\")"),
              2u);
    // Without performOCR the items carry no OCR keys.
    EXPECT_FALSE(second.contains("ocrSuccess"));

    // Only windows on screen, and the untitled one only while every title is matched.
    EXPECT_EQ(titles(call({{"appMatch", "*"}, {"onScreenOnly", true}, {"windowMatch", "*"}})),
              (std::vector<std::string>{"First", "Second", "", "Main"}));
    // "c" finds Clear only once excludeZeroAlpha is false. By default the transparent window is
    // filtered out before matching, so the same match then answers no_match.
    EXPECT_EQ(titles(call({{"appMatch", "bare"}, {"excludeZeroAlpha", false}, {"windowMatch", "c"}})),
              (std::vector<std::string>{"Clear"}));
    EXPECT_EQ(call({{"appMatch", "bare"}, {"windowMatch", "c"}})["error"], "no_match");
}

TEST_F(ScreenshotAppWindowToolTest, RecognitionAddsTheTextOfEachImageAndDropsTheGuidance) {
    // Two apps, both named Notes with the same bundle id; "notes" takes windows from both.
    rig.addWindow(rig.addApp("Notes", "local.test.notes"), "List");
    rig.addWindow(rig.addApp("Notes", "local.test.notes"), "Other");
    // An absolute folder under the rig's root replaces the screenshots folder, and file names
    // still start with notes_.
    const std::string folder = rig.root / "mine";
    const Json::Value result = call({{"appMatch", "notes"}, {"performOCR", true}, {"targetFolder", folder}});
    // With OCR on there is no guidance, and each item carries its text instead.
    EXPECT_FALSE(result.contains("guidance"));
    ASSERT_EQ(result["screenshots"].size(), 2u);
    for (const Json::Value& item : result["screenshots"]) {
        EXPECT_EQ(item["ocrSuccess"], true);
        EXPECT_EQ(item["ocrText"], "Read\nback");
        EXPECT_EQ(item["path"].get<std::string>().rfind(folder + "/notes_", 0), 0u);
    }
    // The recognizer ran once for each image.
    EXPECT_EQ(rig.recognizer->calls(), 2);
}

// Windows whose images never come, or come as errors, on a scripted capture service.
class ScreenshotAppWindowFailureTest : public ScreenshotAppWindowToolTest {
protected:
    ScreenshotAppWindowFailureTest() {
        // The scripted service answers each content request at once with the seven windows below,
        // all owned by Slow with pid 77. Image requests get no answer unless a test sets
        // onImageRequest, so by default every capture waits out its time.
        rig.platform.screenCapture = scripted;
        scripted->onContentRequest = [this](bool, auto completion) { completion(content, std::nullopt); };
        for (std::uint32_t id = 1; id <= 7; ++id) {
            Platform::CaptureWindow window;
            window.windowId = id;
            window.title = "W" + std::to_string(id);
            window.owningApplication = Platform::CaptureApplication{"Slow", "local.test.slow", 77};
            content.windows.push_back(window);
        }
    }

    std::shared_ptr<TestSupport::FakeScreenCapture> scripted =
        std::make_shared<TestSupport::FakeScreenCapture>();
    Platform::ShareableContent content;
};

TEST_F(ScreenshotAppWindowFailureTest, CapturesThatNeverAnswerSpendTheBudgetAndTheRestAreSkipped) {
    const double start = rig.clock->monotonicNow();
    const Json::Value result = call({{"appMatch", "slow"}, {"maxScreenshots", 7}});
    // Four captures wait 10 s each, the fifth the 5 s left; the last two are not started.
    EXPECT_NEAR(rig.clock->monotonicNow() - start, 45.0, 0.01);
    ASSERT_EQ(result["screenshots"].size(), 7u);
    for (std::size_t index = 0; index < 7; ++index) {
        EXPECT_EQ(result["screenshots"][index]["success"], false);
        EXPECT_EQ(result["screenshots"][index]["error"],
                  index < 5 ? timedOut : "skipped: overall capture budget exceeded");
    }
    // budgetSkipped counts the two captures never started, and with no success at all the answer
    // has no guidance.
    EXPECT_EQ(result["budgetSkipped"], 2);
    EXPECT_EQ(result["succeeded"], 0);
    EXPECT_FALSE(result.contains("guidance"));
    // Only the five captures that started reached the service.
    EXPECT_EQ(scripted->requestedSizes().size(), 5u);
}

TEST_F(ScreenshotAppWindowFailureTest, TheServicesErrorsReachTheItemsAndAMissingListAnswersUnavailable) {
    // Every image request fails at once, and the service's message follows "capture_failed: " in
    // the item error.
    scripted->onImageRequest = [](const auto&, auto, auto completion) {
        completion(std::nullopt, Platform::CaptureFailure{"The display went to sleep."});
    };
    EXPECT_EQ(call({{"appMatch", "*"}})["screenshots"][0]["error"],
              "capture_failed: The display went to sleep.");

    scripted->onContentRequest = nullptr; // the list never comes
    const double start = rig.clock->monotonicNow();
    EXPECT_EQ(
        call({{"appMatch", "*"}}),
        (Json::Value{{"error", "capture_unavailable"},
                     {"howToFix", "Could not read the window list (Screen Recording may be denied or the "
                                  "capture service is unavailable)."}}));
    // Waiting for the window list gives up after 5 s of fake time.
    EXPECT_NEAR(rig.clock->monotonicNow() - start, 5.0, 0.01);
}

} // namespace
} // namespace kestrio
