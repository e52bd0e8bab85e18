// Pipes a whole session through the built kestrio-stdio program, as an MCP client would.

#include "Platform/Posix/PosixCommandRunner.h"
#include "Support/TemporaryFolder.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace kestrio {
namespace {

// The session's input, a file for the program's standard input, removed afterwards.
class SessionInput {
public:
    // The temporary file's name carries a number from std::random_device, so runs sharing the
    // temporary directory are unlikely to pick the same path.
    explicit SessionInput(const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("kestrio-stdio-session-" + std::to_string(std::random_device{}()))) {
        // Binary mode writes the bytes unchanged, including the missing final newline; the
        // temporary stream is flushed and closed at the end of this statement, before any program
        // reads the file.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // The destructor removes the file once the test that owns it is done.
    ~SessionInput() { std::filesystem::remove(path_); }
    // Copying is deleted so that two objects can never remove the same file.
    SessionInput(const SessionInput&) = delete;
    SessionInput& operator=(const SessionInput&) = delete;

    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// getline splits the text at each newline without making an empty last entry: "a\nb\n" gives
// {"a","b"}, and a last line with no newline is still kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        out.push_back(line);
    }
    return out;
}

// A line that fails to parse is recorded as a non-fatal failure naming the line, and a default
// Json::Value is returned so the test goes on to its later checks.
Json::Value parsed(const std::string& line) {
    const auto value = Json::parseContainer(line);
    EXPECT_TRUE(value) << line;
    return value.value_or(Json::Value());
}

// Ten lines go in and nine answers come out: the notification gets none, the line broken off after
// "method" gets a parse error, and the final ping is answered although no newline ends it.
TEST(KestrioStdio, AnswersEachLineOfAPipedSessionAndEndsWithTheInput) {
    const SessionInput input(
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_running_apps","arguments":{}}})"
        "\n"
        // The centre of the calculator's "7" key: the click brings the calculator to the front.
        R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"click_point","arguments":{"x":117,"y":245}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"list_running_apps","arguments":{}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"kill","arguments":{"identity":"calculator","signal":"TERM"}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"list_running_apps","arguments":{}}})"
        "\n"
        "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\"\n"
        R"({"jsonrpc":"2.0","id":5,"method":"ping"})"); // the input ends without a newline

    Platform::PosixCommandRunner runner;
    // exec makes the program replace the shell, with $0 as its path and $1 as the file on its
    // standard input, so the status is the program's own.
    const auto run = runner.runCapturing(
        "/bin/sh", {"-c", "exec \"$0\" < \"$1\"", KESTRIO_STDIO_PROGRAM, input.path()}, false, 30);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> answers = lines(run.data);
    ASSERT_EQ(answers.size(), 9u) << run.data;
    // Every answer ends with a newline, including the one to the unterminated last line.
    EXPECT_EQ(run.data.back(), '\n');

    const Json::Value initialized = parsed(answers[0]);
    EXPECT_EQ(initialized["id"], 1);
    EXPECT_EQ(initialized["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(initialized["result"]["serverInfo"]["name"], "kestrio-mcp");

    const Json::Value listed = parsed(answers[1]);
    EXPECT_EQ(listed["id"], 2);
    // The framework's six, the 23 accessibility tools, the six capture tools, the five input tools, then
    // the batch.
    std::string order;
    // Each name is followed by a space, so the whole order is compared as one string that ends in
    // a space.
    for (const Json::Value& tool : listed["result"]["tools"]) {
        order += tool["name"].get<std::string>() + " ";
    }
    EXPECT_EQ(order,
              "list_running_apps list_simulators sim open check_user_activity version find_elements "
              "element_detail focused_element element_at set_value focus_keyboard reveal wait_for window "
              "menu_pick get_changes kill app control_app launch_app action press change_text "
              "change_value click type expand refresh screenshot_app_window screenshot_full_display "
              "screenshot_simulator list_connected_displays list_app_windows ocr click_point scroll key "
              "hover drag batch ");

    // The demo desktop's regular apps, then the activity header as a second item.
    const Json::Value called = parsed(answers[2]);
    EXPECT_EQ(called["id"], 3);
    // A tool's result text is itself JSON and is parsed a second time.
    const Json::Value apps = parsed(called["result"]["content"][0]["text"].get<std::string>());
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]["name"], "Calculator");
    EXPECT_EQ(apps[1]["name"], "Text Editor");
    EXPECT_TRUE(parsed(called["result"]["content"][1]["text"].get<std::string>()).contains("userActivity"));
    // Before the click, the second app is frontmost.
    EXPECT_EQ(apps[1]["frontmost"], true);

    // The notification gets no answer, so index 3 holds the answer to id 6, the click, and later
    // ids follow one place down.
    const Json::Value clicked = parsed(parsed(answers[3])["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(clicked["ok"], true);
    EXPECT_EQ(clicked["x"], 117);
    EXPECT_EQ(clicked["userActivity"]["mayReflectOwnInput"], true);
    const Json::Value clickedApps =
        parsed(parsed(answers[4])["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(clickedApps[0]["name"], "Calculator");
    EXPECT_EQ(clickedApps[0]["frontmost"], true);

    // The calculator, a process of the demo desktop, ends on SIGTERM and leaves the workspace.
    const Json::Value killed = parsed(parsed(answers[5])["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(killed["success"], true);
    EXPECT_EQ(killed["stillRunning"], false);
    const Json::Value after = parsed(parsed(answers[6])["result"]["content"][0]["text"].get<std::string>());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["name"], "Text Editor");

    // The broken line is answered with a null id because it never parsed, and the whole text is
    // compared with its keys in sorted order.
    EXPECT_EQ(answers[7], R"({"error":{"code":-32700,"message":"parse error"},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(answers[8], R"({"id":5,"jsonrpc":"2.0","result":{}})");
}

// The TMPDIR assignment affects only the program, so screenshots land under the test's own
// temporary folder.
TEST(KestrioStdio, AScreenshotOfTheCalculatorIsAPNGThatTextRecognitionReads) {
    TestSupport::TemporaryFolder temporary;
    const SessionInput input(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"screenshot_app_window","arguments":{"appMatch":"calculator","performOCR":true}}})"
        "\n");
    Platform::PosixCommandRunner runner;
    const auto run = runner.runCapturing(
        "/bin/sh",
        {"-c", "TMPDIR=\"$2\" exec \"$0\" < \"$1\"", KESTRIO_STDIO_PROGRAM, input.path(), temporary.path()},
        false, 30);
    EXPECT_EQ(run.status, 0);
    const Json::Value answer = parsed(lines(run.data).at(0));
    const Json::Value result = parsed(answer["result"]["content"][0]["text"].get<std::string>());
    const Json::Value& shot = result["screenshots"][0];
    EXPECT_EQ(shot["success"], true);
    // rfind with a start position of 0 matches only at the beginning, so this checks that the
    // saved path begins with the screenshot folder and the calculator_ prefix.
    EXPECT_EQ(shot["path"].get<std::string>().rfind(temporary / "kestrio-screenshots/calculator_", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(shot["path"].get<std::string>()));
    EXPECT_EQ(shot["ocrSuccess"], true);
    // Text recognition must read the window's title as its first line.
    EXPECT_EQ(lines(shot["ocrText"].get<std::string>()).front(), "Calculator");
}

} // namespace
} // namespace kestrio
