/*
 * Runs the helper program as separate processes, each with an environment built from scratch, and
 * checks the log file it leaves behind. The tests cover where the environment puts the log and
 * whether it holds bodies, and that the bodies marker persists across processes. They also check
 * that concurrent writers leave whole records in per-process order, that a lock held elsewhere
 * makes a writer drop its record, and that an exec'd program inherits neither the log nor the
 * lock. Helper spawns the child with a pipe on its standard output, and finish drains that pipe
 * before reaping the child. DebugLogProcessTest puts HOME and the XDG folders inside a temporary
 * folder, so every path a run uses is known.
 */
#include "Platform/Posix/PosixFileSystem.h"
#include "Support/LogRecords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrio {
namespace {

using TestSupport::logRecords;

constexpr const char* suppressedNotice =
    "<payload suppressed; set KESTRIO_LOG_BODIES=1 or enable body logging in the KestrioMCP app>";

// The helper program, started with exactly the environment given; its standard output is captured.
class Helper {
public:
    // Spawns the helper at once, and the child runs concurrently until finish or the destructor
    // waits for it. A failed pipe or spawn is reported through EXPECT instead of stopping
    // construction.
    Helper(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
        int pipe[2];
        // O_CLOEXEC keeps both pipe ends out of the child. The dup2 below gives the child a
        // standard output without that flag, so only that copy of the write end survives the exec.
        EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        std::vector<std::string> strings = {KESTRIO_DEBUGLOG_HELPER};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // These pointers point into strings, which must stay alive until posix_spawn has used
        // them.
        for (std::string& argument : strings) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // Only these NAME=VALUE pairs form the child's environment and nothing is inherited from
        // the test process, so a variable left out really is unset.
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment) {
            variables.push_back(name + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // With the parent's write end closed, read on output_ returns 0 once the child, and
        // anything it execs, has exited or closed standard output.
        output_ = pipe[0];
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    // Destroying a Helper waits for its child, so a scope holding Helpers ends only after each of
    // them has exited.
    ~Helper() { finish(); }

    // Waits for the helper to end; its output, and whether it exited with 0.
    std::string finish() {
        // A second call returns the output already read, instead of reading a closed descriptor or
        // waiting again.
        if (output_ < 0) {
            return out_;
        }
        char buffer[4096];
        ssize_t count = 0;
        // Draining to end of file before waitpid keeps a child with a lot of output from blocking
        // on a full pipe while the parent waits.
        while ((count = ::read(output_, buffer, sizeof buffer)) > 0) {
            out_.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(output_);
        output_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Exit status 2 (bad arguments), 3 (failed exec) or death by a signal fails the test here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "helper status " << status;
        return out_;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string out_;
};

// Helpers whose home, data and state folders lie in a temporary folder.
class DebugLogProcessTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    // The default log place, because environment() always sets XDG_STATE_HOME to the state folder.
    const std::string logPath = folder / "state/KestrioMCP/kestrio.log";

    // emplace leaves entries already in extra alone, so a caller's own HOME or XDG value would
    // win. The returned map is the helper's whole environment.
    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const {
        extra.emplace("HOME", folder / "home");
        extra.emplace("XDG_DATA_HOME", folder / "data");
        extra.emplace("XDG_STATE_HOME", folder / "state");
        return extra;
    }
    std::string run(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& variables) {
        return Helper(arguments, variables).finish();
    }
};

TEST_F(DebugLogProcessTest, TheEnvironmentDecidesWhereAndWhatIsLogged) {
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        bool marker;
        std::string log; // relative to the temporary folder; empty: nothing may be written
        std::string body;
    } cases[] = {
        {"defaults", environment(), false, "state/KestrioMCP/kestrio.log", suppressedNotice},
        {"the marker turns bodies on", environment(), true, "state/KestrioMCP/kestrio.log", R"({"id":1})"},
        {"logging off", environment({{"KESTRIO_LOG", "0"}}), true, "", ""},
        {"a log path of its own", environment({{"KESTRIO_LOG_PATH", folder / "custom/x.log"}}), false,
         "custom/x.log", suppressedNotice},
        {"bodies forced on", environment({{"KESTRIO_LOG_BODIES", "1"}}), false,
         "state/KestrioMCP/kestrio.log", R"({"id":1})"},
        {"bodies forced off", environment({{"KESTRIO_LOG_BODIES", "0"}}), true,
         "state/KestrioMCP/kestrio.log", suppressedNotice},
        {"another value leaves it to the marker", environment({{"KESTRIO_LOG_BODIES", "true"}}), true,
         "state/KestrioMCP/kestrio.log", R"({"id":1})"},
        {"without the XDG variables",
         {{"HOME", folder / "home"}},
         false,
         "home/.local/state/KestrioMCP/kestrio.log",
         suppressedNotice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty folders, so a marker or log left by the previous case cannot
        // change the outcome.
        for (const char* sub : {"state", "data", "custom", "home"}) {
            std::filesystem::remove_all(folder / sub);
        }
        if (c.marker) {
            std::filesystem::create_directories(folder / "data/KestrioMCP");
            std::ofstream(folder / "data/KestrioMCP/log-bodies-enabled").flush();
        }
        run({"request", R"({"id":1})"}, c.variables);
        // With logging off, not even the state folder may be created.
        if (c.log.empty()) {
            EXPECT_FALSE(std::filesystem::exists(folder / "state"));
            continue;
        }
        const auto records = logRecords(folder / c.log);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, "REQUEST");
        EXPECT_EQ(records[0].body, c.body);
        EXPECT_TRUE(records[0].tag.starts_with("helper:"));
        // The lock file lies beside the log and is named after it with .lock appended, even at a
        // custom log path.
        EXPECT_TRUE(std::filesystem::exists(folder / (c.log + ".lock")));
    }
}

TEST_F(DebugLogProcessTest, TheMarkerOutlivesTheProcessButTheOverrideWins) {
    // The override does not stop switching on: the marker is still created, and it outlives this
    // process.
    run({"set-bodies", "1"}, environment({{"KESTRIO_LOG_BODIES", "0"}}));
    EXPECT_TRUE(std::filesystem::exists(folder / "data/KestrioMCP/log-bodies-enabled"));
    // A process started with KESTRIO_LOG_BODIES=0 reports bodies off despite the marker, while one
    // without the variable reports them on.
    EXPECT_EQ(run({"bodies"}, environment({{"KESTRIO_LOG_BODIES", "0"}})), "0\n");
    EXPECT_EQ(run({"bodies"}, environment()), "1\n");
    run({"set-bodies", "0"}, environment());
    EXPECT_EQ(run({"bodies"}, environment()), "0\n");
    // A failed switch would have left a record, so an empty log means each set-bodies succeeded.
    EXPECT_TRUE(logRecords(logPath).empty()); // switching wrote no failure
}

// Several processes appending at once: every record arrives whole, each process's in its own order. A
// writer drops its record when the lock stays held elsewhere beyond its few short pauses, which a busy
// machine can make happen now and then: a few may be missing, never torn or out of order.
TEST_F(DebugLogProcessTest, ProcessesTakeTurnsAtTheLog) {
    constexpr int processes = 4;
    constexpr int perProcess = 150;
    {
        // All four helpers are spawned before any is waited on, so they write concurrently.
        // Leaving this scope destroys them, waiting for each in turn.
        std::vector<std::unique_ptr<Helper>> helpers;
        for (int i = 0; i < processes; ++i) {
            helpers.push_back(std::make_unique<Helper>(
                std::vector<std::string>{"burst", std::to_string(perProcess), "3000"}, environment()));
        }
    }
    const auto records = logRecords(logPath);
    ASSERT_LE(records.size(), static_cast<std::size_t>(processes * perProcess));
    // 4 × 150 = 600 records at most, and at least 540 (nine tenths of them) must arrive.
    EXPECT_GE(records.size(), static_cast<std::size_t>(processes * perProcess * 9 / 10));
    std::map<std::string, int> next;
    for (const auto& record : records) {
        EXPECT_EQ(record.kind, "BURST");
        // The tag is helper:<pid>, so the text after the colon is the pid of the writing process.
        const std::string pid = record.tag.substr(record.tag.find(':') + 1);
        const std::string filler = " " + std::string(3000, 'x');
        // A record torn by another writer's bytes would not start with its pid or would not end
        // with the full 3000-byte filler.
        ASSERT_TRUE(record.body.starts_with(pid + " ") && record.body.ends_with(filler)) << record.body;
        // stoi stops at the space before the filler, so a body of "1234 7 xxx…" yields index 7.
        const int index = std::stoi(record.body.substr(pid.size() + 1));
        EXPECT_EQ(record.body, pid + " " + std::to_string(index) + filler);
        // Indices of one pid may skip dropped records but never go back, because next holds one
        // more than the last index seen.
        EXPECT_GE(index, next[pid]) << "out of order";
        next[pid] = index + 1;
    }
    // Each of the four processes got at least one record into the log.
    EXPECT_EQ(next.size(), static_cast<std::size_t>(processes));
}

TEST_F(DebugLogProcessTest, ALockHeldElsewhereMakesAWriterDropItsRecord) {
    std::filesystem::create_directories(folder / "state/KestrioMCP");
    const auto holder = Platform::PosixFileSystem().openLockFile(logPath + ".lock");
    ASSERT_TRUE(holder->tryLockExclusive());
    // The helper pauses on the real clock, fails to get the lock, drops the record and still exits
    // with 0.
    run({"event", "connect", "client pid=1"}, environment());
    EXPECT_TRUE(logRecords(logPath).empty());
    holder->unlock();
    run({"event", "connect", "client pid=2"}, environment());
    EXPECT_EQ(logRecords(logPath).size(), 1u);
}

// The log's descriptors are close-on-exec: a program the writer starts holds neither the log nor the
// lock, so it cannot keep the lock from every other process.
TEST_F(DebugLogProcessTest, NoProgramStartedLaterInheritsTheLogOrItsLock) {
    // The helper writes its launch record and then execs itself as fds in the same process. Any
    // descriptor without close-on-exec would therefore show up in the listing.
    const std::string descriptors = run({"exec-fds"}, environment());
    EXPECT_EQ(logRecords(logPath).size(), 1u);
    // The directory iterator holds its own descriptor on /proc/self/fd, so a /proc target proves
    // that the listing ran.
    EXPECT_NE(descriptors.find("/proc/"), std::string::npos) << descriptors; // the listing itself
    // This one search covers both files, because the lock file's name is kestrio.log.lock.
    EXPECT_EQ(descriptors.find("kestrio.log"), std::string::npos) << descriptors;
}

} // namespace
} // namespace kestrio
