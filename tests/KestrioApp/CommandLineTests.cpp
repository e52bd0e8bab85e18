// The built control app's command-line modes as real processes in a home of their own. Each run lies
// in a process namespace of its own (as root may make one), so the program sees and stops only the
// host processes its test started there: a host from another copy of the app (a copy of sleep named
// as a host in another bundle), the host of the app's own bundle, and another login session's host,
// which serves a runtime folder of its own.

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Support/FileText.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace kestrio {
namespace {

constexpr const char* recordPath = ".local/share/KestrioMCP/LaunchAgents/local.kestrio.host.plist";
constexpr const char* entryPath = ".config/autostart/local.kestrio.host.desktop";

// Starts the three hosts, runs the app with the given arguments once its own host listens, and
// reports its status, what became of each host and of its own host's socket file, and what it wrote to
// standard error. The other session's host is the stale host's
// program started with another runtime folder.
constexpr const char* script = R"sh(
app=$1; own=$2; stale=$3; shift 3
started() { while [ "$(readlink /proc/$1/exe)" != "$2" ]; do sleep 0.01; done; }
state() { s=$(cut -d' ' -f3 /proc/$1/stat 2>/dev/null); if [ -n "$s" ] && [ "$s" != Z ]; then echo running; else echo ended; fi; }
rm -f "$XDG_RUNTIME_DIR/$SERVICE" # left by the host of an earlier run, ended with its namespace
"$stale" 60 & stalePid=$!
"$own" & ownPid=$!
mkdir -p -m 700 "$HOME/elsewhere"; XDG_RUNTIME_DIR="$HOME/elsewhere" "$stale" 60 & elsewherePid=$!
started $stalePid "$stale"; started $ownPid "$own"; started $elsewherePid "$stale"
while [ ! -S "$XDG_RUNTIME_DIR/$SERVICE" ]; do sleep 0.01; done
"$app" "$@" 2>"$HOME/errors"; echo "status=$?"
echo "stale=$(state $stalePid)"
echo "own=$(state $ownPid)"
echo "elsewhere=$(state $elsewherePid)"
echo "socket=$([ -e "$XDG_RUNTIME_DIR/$SERVICE" ] && echo left || echo gone)"
echo "errors=$(cat "$HOME/errors")"
)sh";

// A home, and a stale host: another copy of the app in it whose host is a copy of sleep.
struct AppHome {
    TestSupport::TemporaryFolder home;
    std::string staleHost =
        home / "Old/KestrioMCP.app/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";

    AppHome() {
        std::filesystem::create_directories(std::filesystem::path(staleHost).parent_path());
        std::filesystem::copy_file("/bin/sleep", staleHost);
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    }

    std::map<std::string, std::string> run(const std::vector<std::string>& flags) const {
        std::vector<std::string> arguments = {"--pid",        "--fork", "--mount-proc",
                                              "/usr/bin/env", "-i",     "PATH=/usr/bin:/bin"};
        arguments.push_back("HOME=" + home.path());
        arguments.push_back("XDG_RUNTIME_DIR=" + (home / "run"));
        arguments.push_back("TMPDIR=" + home.path());
        arguments.push_back("KESTRIO_LOG_PATH=" + (home / "host.log"));
        arguments.push_back("SERVICE=" + std::string(AppIdentity::machServiceName));
        for (const char* part : {"/bin/sh", "-c", script, "sh", KESTRIO_APP_PROGRAM, KESTRIO_HOST_PROGRAM}) {
            arguments.emplace_back(part);
        }
        arguments.push_back(staleHost);
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        Platform::PosixCommandRunner runner;
        const auto ran = runner.runCapturing("/usr/bin/unshare", arguments, true, 30);
        std::map<std::string, std::string> report;
        std::istringstream lines(ran.data);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) {
                report[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        EXPECT_EQ(ran.status, 0) << ran.data;
        return report;
    }
    bool has(const char* relative) const { return std::filesystem::exists(home / relative); }
};

TEST(CommandLine, ModesExitStatusesHostsAndRegistration) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool registeredBefore;
        std::map<std::string, std::string> expected;
        bool registeredAfter;
    };
    // What a run that registers reports, and one that unregisters: the other copy's host always ends,
    // the other login session's never.
    const std::map<std::string, std::string> registered = {{"status", "0"},    {"stale", "ended"},
                                                           {"own", "running"}, {"elsewhere", "running"},
                                                           {"socket", "left"}, {"errors", ""}};
    const std::map<std::string, std::string> unregistered = {{"status", "0"},    {"stale", "ended"},
                                                             {"own", "ended"},   {"elsewhere", "running"},
                                                             {"socket", "gone"}, {"errors", ""}};
    const std::vector<Case> cases = {
        {"registering", {"--register-and-exit"}, false, registered, true},
        {"unregistering", {"--unregister-and-exit"}, true, unregistered, false},
        {"unregistering what is not registered", {"--unregister-and-exit"}, false, unregistered, false},
        {"both flags unregister and never register",
         {"--register-and-exit", "--unregister-and-exit"},
         false,
         unregistered,
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const AppHome app;
        if (test.registeredBefore) {
            app.run({"--register-and-exit"});
            ASSERT_TRUE(app.has(recordPath) && app.has(entryPath));
        }
        EXPECT_EQ(app.run(test.flags), test.expected);
        EXPECT_EQ(app.has(recordPath), test.registeredAfter);
        EXPECT_EQ(app.has(entryPath), test.registeredAfter);
    }
}

TEST(CommandLine, RegisteringWritesTheRecordAndTheAutostartEntryOfThisBundlesHost) {
    const AppHome app;
    app.run({"--register-and-exit"});
    const std::string host = std::filesystem::path(KESTRIO_APP_PROGRAM).parent_path().parent_path().string() +
                             "/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";
    EXPECT_EQ(TestSupport::fileText(app.home / recordPath), host + "\n");
    EXPECT_NE(TestSupport::fileText(app.home / entryPath).find("\nExec=\"" + host + "\"\n"),
              std::string::npos);
}

TEST(CommandLine, AFailedUnregisteringExitsWith1AndSaysWhy) {
    const AppHome app;
    app.run({"--register-and-exit"});
    // An entry that cannot be removed: a folder with something in it.
    std::filesystem::remove(app.home / entryPath);
    std::filesystem::create_directories(std::filesystem::path(app.home / entryPath) / "kept");

    const auto report = app.run({"--unregister-and-exit"});
    EXPECT_EQ(report.at("status"), "1");
    EXPECT_TRUE(report.at("errors").starts_with("unregister failed: ")) << report.at("errors");
    EXPECT_TRUE(app.has(recordPath));
}

// Without a display to open the window on (none named, or one nobody serves), the app says so, naming
// the displays it was given, and ends with status 1, not by Qt's abort.
TEST(CommandLine, WithNoDisplayTheAppSaysSoAndExitsWith1) {
    const AppHome app;
    struct Case {
        std::vector<std::string> displays;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{}, "DISPLAY is not set"},
        {{"DISPLAY=:4711"}, "DISPLAY=:4711"},
        {{"WAYLAND_DISPLAY=wayland-4711"}, "DISPLAY is not set, WAYLAND_DISPLAY=wayland-4711"},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.named);
        std::vector<std::string> arguments = {"-i", "PATH=/usr/bin:/bin", "HOME=" + app.home.path(),
                                              "XDG_RUNTIME_DIR=" + (app.home / "run"),
                                              "TMPDIR=" + app.home.path()};
        arguments.insert(arguments.end(), given.displays.begin(), given.displays.end());
        arguments.push_back(KESTRIO_APP_PROGRAM);
        const auto ran = Platform::PosixCommandRunner().runCapturing("/usr/bin/env", arguments, true, 30);
        EXPECT_EQ(ran.status, 1) << ran.data;
        EXPECT_NE(ran.data.find("KestrioMCP: no display to open the window on (" + given.named + ")"),
                  std::string::npos)
            << ran.data;
    }
}

} // namespace
} // namespace kestrio
