/*
 * Tests OpenTool, which turns a target, an optional application and the background and newInstance
 * flags into an argument list for /usr/bin/open, refuses relative paths before anything runs, and
 * reports the command's status and trimmed output as JSON. The fixture builds one tool over a
 * TestPlatform. Its fake environment supplies the home folders, and its recording command runner
 * captures every call and replays scripted answers. A closure over a fixed set decides which texts
 * count as installed bundle ids. The last test drives a tool built the same way against the
 * simulated desktop, to show that launches, bundle ids and URLs reach it.
 */
#include "KestrioMCPCore/Tools/OpenTool.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrio {
namespace {

using Form = OpenTool::Form;
using Strings = std::vector<std::string>;

class OpenToolTest : public ::testing::Test {
protected:
    TestSupport::TestPlatform platform;
    // Declared after platform, so makeTool runs during member initialisation with platform already
    // constructed; swapping the two declarations would let makeTool touch an unbuilt object.
    OpenTool tool = makeTool();

    OpenTool makeTool() {
        // Home folders for "~" and "~alice"; every other user is unknown.
        platform.processEnvironment->home = "/home/agent";
        // The trailing slash in alice's folder is absorbed: "~alice/notes.txt" becomes
        // "/home/alice/notes.txt" with a single slash, as the first test expects.
        platform.processEnvironment->homesOf = {{"alice", "/home/alice/"}};
        // Only these two texts count as installed, so "local.demo.editor" becomes a -b bundle id
        // while the look-alike "local.demo.unknown" falls back to an -a application name.
        const std::set<std::string> installed = {"local.demo.editor", "com.example.App"};
        return OpenTool(ToolContext::forPlatform(platform.services()),
                        [installed](const std::string& text) { return installed.contains(text); });
    }

    // The tool answers JSON text, and this parses it and dereferences the result without a check,
    // so a test fails hard if an answer is not a JSON container.
    Json::Value call(const Json::Value& arguments) { return *Json::parseContainer(tool.call(arguments)); }
};

TEST_F(OpenToolTest, TranslatesTargetsIntoOpenCommandLines) {
    struct Case {
        std::string target;
        std::optional<std::string> application;
        bool background;
        bool newInstance;
        Form form;
        Strings arguments;
    };
    // Each row gives the target, application, background, newInstance, expected form and
    // arguments. Flags come first, -g for background and -n for a new instance, then -u for URLs,
    // -b for installed bundle ids, -a for names, and "--" before each path, so a path is never
    // read as an option. "~" and "~user" are expanded to home folders, both in targets and in
    // application paths.
    const Case cases[] = {
        {"~/Documents", std::nullopt, false, false, Form::path, {"--", "/home/agent/Documents"}},
        {"~", std::nullopt, false, false, Form::path, {"--", "/home/agent"}},
        {"~alice/notes.txt", std::nullopt, false, false, Form::path, {"--", "/home/alice/notes.txt"}},
        {"/tmp/a b\"c", std::nullopt, false, false, Form::path, {"--", "/tmp/a b\"c"}},
        {"mailto:someone@example.com",
         std::nullopt,
         false,
         false,
         Form::url,
         {"-u", "mailto:someone@example.com"}},
        {"https://example.com/x",
         std::nullopt,
         true,
         true,
         Form::url,
         {"-g", "-n", "-u", "https://example.com/x"}},
        {"local.demo.editor", std::nullopt, false, false, Form::bundleId, {"-b", "local.demo.editor"}},
        {"local.demo.unknown",
         std::nullopt,
         false,
         true,
         Form::application,
         {"-n", "-a", "local.demo.unknown"}},
        {"Calculator", std::nullopt, true, false, Form::application, {"-g", "-a", "Calculator"}},
        {"-x", std::nullopt, false, false, Form::application, {"-a", "-x"}},
        {"/tmp/x",
         "~/Apps/My.app",
         false,
         false,
         Form::withApplication,
         {"-a", "/home/agent/Apps/My.app", "--", "/tmp/x"}},
        {"https://example.com",
         "com.example.App",
         false,
         false,
         Form::withApplication,
         {"-b", "com.example.App", "--", "https://example.com"}},
        {"~/f", "Editor", false, false, Form::withApplication, {"-a", "Editor", "--", "/home/agent/f"}},
        {"-rf", "-x", false, false, Form::withApplication, {"-a", "-x", "--", "-rf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The whole Invocation, form plus argument list, is compared in one go, so the order of
        // the arguments matters.
        EXPECT_EQ(tool.invocation(c.target, c.application, c.background, c.newInstance),
                  (OpenTool::Invocation{c.form, c.arguments}));
    }
}

TEST_F(OpenToolTest, RefusesRelativePathsApplicationFirst) {
    struct Case {
        std::string target;
        std::optional<std::string> application;
        const char* error; // nullptr: accepted
    };
    // A leading space makes " /tmp/x" relative, and an unknown user in "~nosuchuser" cannot be
    // expanded, so it counts as relative too. A bare "name" and a scheme-prefixed "myapp:docs/x"
    // pass as an application name and a URL. When both are relative, as "./x" with "Apps/X.app",
    // the application's error is the one reported.
    const Case cases[] = {
        {" /tmp/x", std::nullopt, "relative_path"},
        {"./x", std::nullopt, "relative_path"},
        {"docs/x", std::nullopt, "relative_path"},
        {"~nosuchuser/x", std::nullopt, "relative_path"},
        {"name", std::nullopt, nullptr},
        {"myapp:docs/x", std::nullopt, nullptr},
        {"~/x", std::nullopt, nullptr},
        {"./x", "Apps/X.app", "relative_application_path"},
        {"/tmp/x", "~nosuchuser/X.app", "relative_application_path"},
        {"/tmp/x", "~/X.app", nullptr},
        {"/tmp/x", "Editor", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " / " + c.application.value_or("-"));
        // Empty when the pair is accepted; otherwise it holds the JSON text of the refusal.
        const auto rejection = tool.relativePathRejection(c.target, c.application);
        if (c.error == nullptr) {
            EXPECT_FALSE(rejection);
            continue;
        }
        ASSERT_TRUE(rejection);
        const auto answer = *Json::parseContainer(*rejection);
        EXPECT_EQ(answer["error"], c.error);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_TRUE(answer["howToFix"].is_string());
        // A refusal echoes only the field at fault, "application" or "target", never both.
        const bool aboutApplication = std::string(c.error) == "relative_application_path";
        EXPECT_EQ(answer.contains("application"), aboutApplication);
        EXPECT_EQ(answer.contains("target"), !aboutApplication);
    }
}

TEST_F(OpenToolTest, MissingTargetIsRefusedBeforeAnythingRuns) {
    // A missing key, a number, empty text, text made only of whitespace (including the no-break
    // space U+00A0) and null all count as no target.
    for (const Json::Value& arguments :
         {Json::Value::object(), Json::Value{{"target", 5}}, Json::Value{{"target", ""}},
          Json::Value{{"target", " \n\t\u00A0"}}, Json::Value{{"target", nullptr}}}) {
        SCOPED_TRACE(arguments.dump());
        EXPECT_EQ(call(arguments), (Json::Value{{"ok", false}, {"error", "missing_target"}}));
    }
    // None of these refusals may reach the command runner.
    EXPECT_TRUE(platform.commandRunner->calls().empty());
}

TEST_F(OpenToolTest, RunsOpenAndReportsSuccess) {
    // Scripts the exit status and combined output of the next command; the leading spaces and the
    // newline are trimmed from the reported "output".
    platform.commandRunner->answer(0, "  opened it\n");
    // newInstance given as the number 1 counts as set, so both -g and -n appear ahead of -a.
    EXPECT_EQ(call({{"target", "Calculator"}, {"background", true}, {"newInstance", 1}}),
              (Json::Value{
                  {"ok", true}, {"target", "Calculator"}, {"form", "application"}, {"output", "opened it"}}));
    const auto calls = platform.commandRunner->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].executable, "/usr/bin/open");
    EXPECT_EQ(calls[0].arguments, (Strings{"-g", "-n", "-a", "Calculator"}));
    EXPECT_TRUE(calls[0].captureStderr);
    // Stderr is captured along with stdout, and each run is bounded to 30 seconds.
    EXPECT_EQ(calls[0].timeoutSeconds, 30.0);

    // Output that trims to nothing leaves "output" out of the answer, while the application given
    // is echoed back and switches the form to "with-application".
    platform.commandRunner->answer(0, "\n");
    EXPECT_EQ(
        call({{"target", "/tmp/x"}, {"application", "Editor"}}),
        (Json::Value{
            {"ok", true}, {"target", "/tmp/x"}, {"form", "with-application"}, {"application", "Editor"}}));
}

TEST_F(OpenToolTest, OnlyBooleansAndOneCountAsSetFlags) {
    // Only true and the number 1 count as set: the string "true", 2, 0, false, null and an array
    // all leave the flag off.
    for (const Json::Value& notSet : {Json::Value("true"), Json::Value(2), Json::Value(0), Json::Value(false),
                                      Json::Value(nullptr), Json::Value::array()}) {
        call({{"target", "Calculator"}, {"background", notSet}, {"newInstance", notSet}});
    }
    // Every one of the six runs must show a plain "-a Calculator" with no -g or -n.
    for (const auto& recorded : platform.commandRunner->calls()) {
        EXPECT_EQ(recorded.arguments, (Strings{"-a", "Calculator"}));
    }
}

TEST_F(OpenToolTest, EmptyApplicationCountsAsNotGiven) {
    // An empty application string is treated as absent: the form stays "application" and no
    // "application" key is echoed.
    EXPECT_EQ(call({{"target", "Calculator"}, {"application", ""}}),
              (Json::Value{{"ok", true}, {"target", "Calculator"}, {"form", "application"}}));
}

TEST_F(OpenToolTest, ReportsFailuresWithTheirStatus) {
    platform.commandRunner->answer(1, "");
    // A nonzero status gives ok false with the status; with no output, the error is the fixed
    // "open_failed".
    EXPECT_EQ(call({{"target", "Nope"}}), (Json::Value{{"ok", false},
                                                       {"target", "Nope"},
                                                       {"form", "application"},
                                                       {"status", 1},
                                                       {"error", "open_failed"}}));
    platform.commandRunner->answer(-1, "");
    // A negative status, here -1, is reported unchanged.
    EXPECT_EQ(call({{"target", "/tmp/x"}})["status"], -1);
    platform.commandRunner->answer(1, "Unable to find application named 'Nope'\n");
    // When the failing command printed something, that trimmed text replaces "open_failed" as the
    // error.
    EXPECT_EQ(call({{"target", "Nope"}})["error"], "Unable to find application named 'Nope'");
}

TEST(OpenToolOnTheSimulatedDesktop, LaunchesAndOpensThroughTheDesktop) {
    const auto desktop = Platform::DemoDesktop::make(std::make_shared<Platform::FakeClock>());
    const OpenTool tool(ToolContext::forPlatform(Platform::simulatedServices(desktop)));
    // Some app must already be frontmost, so the later check that -g leaves the frontmost app
    // alone means something.
    ASSERT_FALSE(desktop->frontmostPid() == std::nullopt);

    // "Settings" is not a path, URL or installed bundle id here, so it is opened as an application
    // name and becomes frontmost.
    const auto launched = *Json::parseContainer(tool.call({{"target", "Settings"}}));
    EXPECT_EQ(launched["ok"], true);
    const auto settings = desktop->frontmostPid();
    ASSERT_TRUE(settings);
    EXPECT_EQ(desktop->appForPid(*settings)->bundleId, Platform::DemoDesktop::settingsBundleId);

    // An installed bundle id is recognised through the workspace; -g leaves the frontmost app alone.
    const auto byId = *Json::parseContainer(
        tool.call({{"target", Platform::DemoDesktop::calculatorBundleId}, {"background", true}}));
    EXPECT_EQ(byId["form"], "bundle-id");
    // After a background open, the frontmost app is still Settings.
    EXPECT_EQ(desktop->frontmostPid(), settings);

    const auto missing = *Json::parseContainer(tool.call({{"target", "No Such App"}}));
    EXPECT_EQ(missing["ok"], false);
    EXPECT_EQ(missing["status"], 1);
    EXPECT_EQ(missing["error"], "Unable to find application named 'No Such App'");

    // A scheme-prefixed target is opened as a URL, and the desktop's open log records the exact
    // text.
    const auto url = *Json::parseContainer(tool.call({{"target", "x-kestrio-settings:display"}}));
    EXPECT_EQ(url["ok"], true);
    EXPECT_EQ(desktop->openLog().back().what, "x-kestrio-settings:display");
}

} // namespace
} // namespace kestrio
