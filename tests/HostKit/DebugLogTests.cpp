/*
 * Exercises DebugLog inside one process, with its user folders in a temporary folder and a
 * FakeClock, so lock pauses are counted and timed virtually instead of slept. The fixture turns a
 * map into the environment lookup that Options::fromEnvironment reads. makeLog builds a fresh log
 * from that map, so a test sets environment before it calls makeLog. The tests cover how options
 * are derived, the exact bytes of each record, the bodies marker and its override, and failures
 * that become log records. They also cover rotation, finding the log and lock paths anew for each
 * record, dropping a record while the lock stays held, and records written from many threads.
 */
#include "HostKit/DebugLog.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FifoAtPath.h"
#include "Support/FileModes.h"
#include "Support/FileText.h"
#include "Support/LogRecords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::fileText;
using TestSupport::logRecords;
using TestSupport::modeOf;

constexpr const char* notice =
    "<payload suppressed; set KESTRIO_LOG_BODIES=1 or enable body logging in the KestrioMCP app>";

// A log whose folders lie in a temporary folder ("data" for application support, "logs" for logs), on
// virtual time, with the environment variables the test sets.
class DebugLogTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    // Home is the temporary folder itself, and logPath and markerPath below follow from the data
    // and logs folders.
    const Platform::PosixUserFolders folders{folder.path(), folder / "data", folder / "logs"};
    // Virtual time: pauses advance monotonicNow and are counted by sleepCount instead of blocking.
    std::shared_ptr<Platform::FakeClock> clock =
        std::make_shared<Platform::FakeClock>(1000.0, 1'800'000'000.25);
    // options() reads this map afresh, so each makeLog sees whatever the test last put here.
    std::map<std::string, std::string> environment;
    const std::string logPath = folder / "logs/KestrioMCP/kestrio.log";
    const std::string markerPath = folder / "data/KestrioMCP/log-bodies-enabled";

    DebugLog::Options options() const {
        // An unset variable maps to nullopt, which differs from a variable set to empty (see the
        // empty log path case).
        const auto lookup = [this](const char* name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        };
        // Process name host and pid 4242 give the tag host:4242.
        return DebugLog::Options::fromEnvironment(lookup, folders, "host", 4242);
    }
    std::unique_ptr<DebugLog> makeLog() {
        return std::make_unique<DebugLog>(options(), std::make_shared<Platform::PosixFileSystem>(), clock);
    }
    // The bodies of the records of the log at `path`, in order.
    static std::vector<std::string> bodies(const std::string& path) {
        std::vector<std::string> found;
        for (const auto& record : logRecords(path)) {
            found.push_back(record.body);
        }
        return found;
    }
    void createMarker() {
        std::filesystem::create_directories(folder / "data/KestrioMCP");
        // The file is left empty, since its presence alone is the marker.
        std::ofstream(markerPath).flush();
    }
};

TEST_F(DebugLogTest, OptionsComeFromTheEnvironmentAndTheUserFolders) {
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        bool enabled;
        std::string logPath;
        // nullopt means the marker decides, while true or false means the variable decides.
        std::optional<bool> bodiesOverride;
    } cases[] = {
        {"nothing set", {}, true, logPath, std::nullopt},
        {"logging off", {{"KESTRIO_LOG", "0"}}, false, logPath, std::nullopt},
        {"any other value keeps it on", {{"KESTRIO_LOG", "false"}}, true, logPath, std::nullopt},
        {"a log path",
         {{"KESTRIO_LOG_PATH", folder / "elsewhere/my.log"}},
         true,
         folder / "elsewhere/my.log",
         std::nullopt},
        {"an empty log path", {{"KESTRIO_LOG_PATH", ""}}, true, logPath, std::nullopt},
        {"a relative log path",
         {{"KESTRIO_LOG_PATH", "rel/../my.log"}},
         true,
         (std::filesystem::current_path() / "my.log").string(),
         std::nullopt},
        {"bodies forced on", {{"KESTRIO_LOG_BODIES", "1"}}, true, logPath, true},
        {"bodies forced off", {{"KESTRIO_LOG_BODIES", "0"}}, true, logPath, false},
        {"bodies by the marker", {{"KESTRIO_LOG_BODIES", "yes"}}, true, logPath, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only KESTRIO_LOG=0 turns logging off. An empty KESTRIO_LOG_PATH falls back to the
        // default, and a relative one is made absolute against the current directory and
        // normalised, so rel/../my.log becomes <cwd>/my.log.
        environment = c.environment;
        const DebugLog::Options built = options();
        EXPECT_EQ(built.enabled, c.enabled);
        EXPECT_EQ(built.logPath, c.logPath);
        EXPECT_EQ(built.bodiesOverride, c.bodiesOverride);
        // In every case here the marker path comes from the data folder, whatever the variables
        // say.
        EXPECT_EQ(built.bodiesMarkerPath, markerPath);
        EXPECT_EQ(built.tag, "host:4242");
    }

    // Folders that could not be found leave both paths empty instead of some made-up location.
    const Platform::PosixUserFolders nowhere{std::nullopt, std::nullopt, std::nullopt};
    const auto none =
        DebugLog::Options::fromEnvironment([](const char*) { return std::nullopt; }, nowhere, "x", 1);
    EXPECT_FALSE(none.logPath);
    EXPECT_FALSE(none.bodiesMarkerPath);
}

TEST_F(DebugLogTest, WritesEachRecordAsAHeaderAndItsBody) {
    // Header layout: four equals signs, the time with milliseconds, the tag in brackets, then the
    // record kind in capitals followed by four more equals signs and a newline.
    const std::string header = "==== 2027-01-15T08:00:00.250Z [host:4242] ";
    const struct {
        const char* name;
        bool bodies;
        std::function<void(DebugLog&)> write;
        std::string bytes;
    } cases[] = {
        {"an event", false, [](DebugLog& log) { log.event("connect", "client pid=42"); },
         header + "CONNECT ====\nclient pid=42\n"},
        {"an event without a message", false, [](DebugLog& log) { log.event("retire", ""); },
         header + "RETIRE ====\n"},
        {"a request with bodies", true, [](DebugLog& log) { log.request(R"({"id":1})"); },
         header + "REQUEST ====\n{\"id\":1}\n"},
        {"a request without bodies", false, [](DebugLog& log) { log.request(R"({"id":1})"); },
         header + "REQUEST ====\n" + notice + "\n"},
        {"a response with bodies", true, [](DebugLog& log) { log.response("line one\nline two"); },
         header + "RESPONSE ====\nline one\nline two\n"},
        {"no response with bodies", true, [](DebugLog& log) { log.response(std::nullopt); },
         header + "RESPONSE ====\n<nil>\n"},
        {"no response without bodies", false, [](DebugLog& log) { log.response(std::nullopt); },
         header + "RESPONSE ====\n" + notice + "\n"},
        {"a build identity", false,
         [](DebugLog& log) {
             // Version 1.2 and build 34 become v1.2 build 34. The third field x does not appear in
             // the text, and a missing fourth field prints as unknown.
             log.event("launch",
                       "host " + DebugLog::buildIdentity({"1.2", "34", "x", std::nullopt}) + " pid=9");
         },
         header + "LAUNCH ====\nhost v1.2 build 34 binary unknown pid=9\n"},
    };
    // Each case removes the logs folder, so the file holds just its one record. It also sets the
    // bodies variable explicitly, so no marker can interfere.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "logs");
        environment = {{"KESTRIO_LOG_BODIES", c.bodies ? "1" : "0"}};
        const auto log = makeLog();
        c.write(*log);
        // The whole file is compared byte for byte, so an event with an empty message must have no
        // body line, and a multi-line response must keep its inner newline.
        EXPECT_EQ(fileText(logPath), c.bytes);
    }
    // A fourth field that is present is printed as given.
    EXPECT_EQ(DebugLog::buildIdentity({"1.2", "34", "x", "2026-03-04T05:06:07.890Z"}),
              "v1.2 build 34 binary 2026-03-04T05:06:07.890Z");
}

TEST_F(DebugLogTest, TheEnvironmentOverridesTheBodiesMarker) {
    const struct {
        std::optional<std::string> variable;
        bool marker;
        bool bodies;
    } cases[] = {
        {"1", false, true}, {"1", true, true},   {"0", true, false},         {"0", false, false},
        {"2", true, true},  {"2", false, false}, {std::nullopt, true, true}, {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable.value_or("unset") + (c.marker ? " with the marker" : " without the marker"));
        std::filesystem::remove_all(folder / "data");
        environment.clear();
        // Only 1 and 0 override the marker; any other value, such as 2, acts as if the variable
        // were unset.
        if (c.variable) {
            environment["KESTRIO_LOG_BODIES"] = *c.variable;
        }
        if (c.marker) {
            createMarker();
        }
        // A fresh log per case, so nothing carries over from the previous case's marker.
        EXPECT_EQ(makeLog()->logBodiesEnabled(), c.bodies);
    }
}

TEST_F(DebugLogTest, TheMarkerIsLookedUpAnewAndSwitchedPrivately) {
    const auto log = makeLog();
    // With no variable and no marker, bodies are off.
    EXPECT_FALSE(log->logBodiesEnabled());
    log->setLogBodies(true);
    EXPECT_TRUE(log->logBodiesEnabled());
    // The marker is created readable and writable by its owner only.
    EXPECT_EQ(modeOf(markerPath), 0600u);
    std::filesystem::remove(markerPath); // another process switched it off
    // logBodiesEnabled checks the file on each call, instead of remembering what setLogBodies did.
    EXPECT_FALSE(log->logBodiesEnabled());
    log->setLogBodies(false); // nothing to remove: not a failure
    createMarker();
    log->setLogBodies(false);
    EXPECT_FALSE(std::filesystem::exists(markerPath));
    // Neither switching off an absent marker nor removing a present one wrote a failure record.
    EXPECT_TRUE(logRecords(logPath).empty());
}

TEST_F(DebugLogTest, TheMarkerIsWhatALinkAtItsPathLeadsTo) {
    const struct {
        const char* name;
        std::function<void()> place;
        bool bodies;
    } cases[] = {
        {"a link to a file", [&] { std::filesystem::create_symlink(folder / "elsewhere", markerPath); },
         true},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder / "nowhere", markerPath); }, false},
    };
    // The link target exists for the first case. Removing the data folder removes only the link,
    // not this file.
    std::ofstream(folder / "elsewhere").flush();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::create_directories(folder / "data/KestrioMCP");
        c.place();
        // A dangling link counts as no marker, because only a link that leads to a file turns
        // bodies on.
        EXPECT_EQ(makeLog()->logBodiesEnabled(), c.bodies);
    }
}

TEST_F(DebugLogTest, AMarkerThatCannotBeSwitchedIsLogged) {
    const struct {
        const char* name;
        std::function<void()> obstruct;
        bool enable;
        // Failing to create the folder or to remove the marker adds the system's error text, while
        // a failed write does not.
        std::string message;
    } cases[] = {
        {"a file where the folder should be", [&] { std::ofstream(folder / "data/KestrioMCP").flush(); },
         true, "could not create the marker directory: Not a directory"},
        {"a folder where the marker should be", [&] { std::filesystem::create_directories(markerPath); },
         true, "could not write log-bodies-enabled"},
        {"a folder that cannot be removed as a file",
         [&] { std::filesystem::create_directories(markerPath + "/x"); }, false,
         "could not remove log-bodies-enabled: Is a directory"},
    };
    // Each case starts with an empty data folder and no log, so the only record is the failure
    // under test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "logs");
        std::filesystem::create_directories(folder / "data");
        c.obstruct();
        // setLogBodies reports its failure through the log, not to the caller.
        makeLog()->setLogBodies(c.enable);
        const auto records = logRecords(logPath);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, "LOG_BODIES_TOGGLE_FAILED");
        EXPECT_EQ(records[0].body, c.message);
    }
}

// A pipe made at the marker's path is no marker written: switching on fails and is logged, and it
// never waits for a reader.
TEST_F(DebugLogTest, APipeAtTheMarkerPathIsAFailedSwitchNeverWaitedOn) {
    using Reader = TestSupport::FifoAtPath::Reader;
    // Both reader states are tried, since either one could block a plain open or write on a pipe.
    for (const Reader reader : {Reader::none, Reader::stalled}) {
        SCOPED_TRACE(reader == Reader::none ? "no reader" : "a stalled reader");
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "logs");
        std::filesystem::create_directories(folder / "data/KestrioMCP");
        const auto log = makeLog();
        {
            TestSupport::FifoAtPath fifo(markerPath, reader);
            // The check fails if setLogBodies blocks on the pipe.
            EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { log->setLogBodies(true); }));
        }
        const auto records = logRecords(logPath);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, "LOG_BODIES_TOGGLE_FAILED");
        EXPECT_EQ(records[0].body, "could not write log-bodies-enabled");
        // Once the pipe is gone, switching on works again on the same log object and leaves a
        // regular file.
        std::filesystem::remove(markerPath);
        log->setLogBodies(true);
        EXPECT_TRUE(std::filesystem::is_regular_file(markerPath));
    }
}

TEST_F(DebugLogTest, SwitchedOffItWritesAndCreatesNothing) {
    // Only KESTRIO_LOG=0 is set, and every kind of record is tried below.
    environment = {{"KESTRIO_LOG", "0"}};
    const auto log = makeLog();
    log->event("launch", "host");
    log->request("{}");
    log->response(std::nullopt);
    // Not even the folders are created, neither for the log nor for the marker.
    EXPECT_FALSE(std::filesystem::exists(folder / "logs"));
    EXPECT_FALSE(std::filesystem::exists(folder / "data"));
}

TEST_F(DebugLogTest, TheLogAndItsLockFileLieWhereTheLogPathSaysAndArePrivate) {
    environment = {{"KESTRIO_LOG_PATH", folder / "custom/deeper/host.log"}};
    // With a umask of 0, the 0600 modes checked below come from the modes the log asks for, not
    // from the test's umask. The old mask is restored right after.
    const mode_t previousMask = ::umask(0);
    makeLog()->event("connect", "client pid=1");
    ::umask(previousMask);
    // The missing parent folders of a custom path are created, and the default logs folder is
    // never touched.
    EXPECT_EQ(logRecords(folder / "custom/deeper/host.log").size(), 1u);
    EXPECT_EQ(modeOf(folder / "custom/deeper/host.log"), 0600u);
    EXPECT_EQ(modeOf(folder / "custom/deeper/host.log.lock"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(folder / "logs"));
}

// A log past 64 MiB moves to ".1" (replacing an older one) before the next record, which starts a new
// file. The big log is sparse, so the test writes almost nothing.
TEST_F(DebugLogTest, RotatesALogThatGrewPast64MiB) {
    // A log of exactly rotationBytes stays in place and one byte more rotates it, so the
    // comparison is strictly greater-than.
    const struct {
        std::uint64_t size;
        bool rotates;
    } cases[] = {{DebugLog::rotationBytes, false}, {DebugLog::rotationBytes + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove_all(folder / "logs");
        std::filesystem::create_directories(folder / "logs/KestrioMCP");
        // A stale .1 file, which rotation must replace and which must otherwise be left alone.
        std::ofstream(logPath + ".1") << "an older rotation";
        std::ofstream(logPath).flush();
        // resize_file extends the file without writing data, so the 64 MiB log costs almost no
        // disk space.
        std::filesystem::resize_file(logPath, c.size);

        makeLog()->event("connect", "client pid=1");

        if (c.rotates) {
            // The whole old log became .1, and the new file holds only the new record.
            EXPECT_EQ(std::filesystem::file_size(logPath + ".1"), c.size);
            EXPECT_EQ(logRecords(logPath).size(), 1u);
        } else {
            EXPECT_EQ(fileText(logPath + ".1"), "an older rotation");
            // Without rotation, the record is appended to the full-size file.
            EXPECT_GT(std::filesystem::file_size(logPath), c.size);
        }
    }
}

// The log stays open between records, yet each record goes to the file at the log's path as it is
// then: after another process moved the log aside, after the user removed it, or its whole folder.
TEST_F(DebugLogTest, EachRecordGoesToTheFileAtTheLogPathAsItIsThen) {
    const auto log = makeLog();
    log->event("launch", "first");
    log->event("launch", "second");
    std::filesystem::rename(logPath, logPath + ".1");
    // The rename leaves the open descriptor on the .1 file, yet this record goes to a new file at
    // the log path, so the writer cannot simply reuse its open descriptor.
    log->event("connect", "third");
    EXPECT_EQ(bodies(logPath + ".1"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(bodies(logPath), std::vector<std::string>{"third"});

    std::filesystem::remove(logPath);
    log->event("connect", "fourth");
    EXPECT_EQ(bodies(logPath), std::vector<std::string>{"fourth"});
    // A recreated log gets the owner-only mode again.
    EXPECT_EQ(modeOf(logPath), 0600u);

    std::filesystem::remove_all(folder / "logs");
    // Even the removed folder is created again for the next record.
    log->event("disconnect", "fifth");
    EXPECT_EQ(bodies(logPath), std::vector<std::string>{"fifth"});
}

// A pipe at the log path (made to watch the log) would hold the writer for good: at the open while no
// one reads it, at the write once its reader stops reading. Its record is dropped at once instead, and
// once a regular file stands at the path again, records go to it.
TEST_F(DebugLogTest, APipeAtTheLogPathDropsTheRecordAndIsNeverWaitedOn) {
    using Reader = TestSupport::FifoAtPath::Reader;
    for (const Reader reader : {Reader::none, Reader::stalled}) {
        SCOPED_TRACE(reader == Reader::none ? "no reader" : "a stalled reader");
        std::filesystem::remove_all(folder / "logs");
        const auto log = makeLog();
        log->event("launch", "first"); // the log open on a regular file, which is then replaced
        std::filesystem::remove(logPath);
        {
            TestSupport::FifoAtPath fifo(logPath, reader);
            // The record meant for the pipe is dropped instead of waited for.
            EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { log->event("connect", "dropped"); }));
            std::filesystem::remove(logPath);
        }
        log->event("connect", "written");
        // Only "written" appears: "first" was in the removed file, and "dropped" reached no file.
        EXPECT_EQ(bodies(logPath), std::vector<std::string>{"written"});
    }
}

// The lock file is looked up again like the log: once it was removed, or the whole folder (and made
// again by another writer), the lock is taken on the file now at the path, which another writer holds.
TEST_F(DebugLogTest, TheLockIsTakenOnTheLockFileNowAtItsPath) {
    const struct {
        const char* name;
        std::function<void()> remove;
        std::vector<std::string> bodies;
    } cases[] = {
        {"the lock file removed", [&] { std::filesystem::remove(logPath + ".lock"); }, {"first", "written"}},
        {"the folder removed", [&] { std::filesystem::remove_all(folder / "logs"); }, {"written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "logs");
        const auto log = makeLog();
        log->event("launch", "first"); // opens the lock file, kept open
        c.remove();
        std::filesystem::create_directories(folder / "logs/KestrioMCP");
        // Another holder locks the file now at the lock path, while the log still has its old lock
        // file open, which after removal is a different file.
        const auto other = Platform::PosixFileSystem().openLockFile(logPath + ".lock");
        ASSERT_TRUE(other->tryLockExclusive());
        const int pausesBefore = clock->sleepCount();

        log->event("connect", "dropped");
        // The writer pauses lockAttempts times before dropping the record, which shows it
        // contended for the new lock file instead of locking its stale one.
        EXPECT_EQ(clock->sleepCount() - pausesBefore, DebugLog::lockAttempts);

        other->unlock();
        log->event("connect", "written");
        // Removing only the lock file keeps the log with "first" in it, whereas removing the
        // folder loses it.
        EXPECT_EQ(bodies(logPath), c.bodies);
    }
}

TEST_F(DebugLogTest, ARecordIsDroppedAfterFivePausesWhenAnotherHoldsTheLock) {
    const auto log = makeLog();
    log->event("launch", "first"); // creates the folder and the lock file
    const auto other = Platform::PosixFileSystem().openLockFile(logPath + ".lock");
    ASSERT_TRUE(other->tryLockExclusive());
    const double before = clock->monotonicNow();

    log->event("connect", "dropped");
    // Five pauses adding up to 0.05 seconds of virtual time, then the record is dropped.
    EXPECT_EQ(clock->sleepCount(), 5);
    EXPECT_NEAR(clock->monotonicNow() - before, 0.05, 1e-9);

    other->unlock();
    log->event("connect", "written");
    const auto records = logRecords(logPath);
    // "dropped" is absent and nothing else is lost, because the lock is taken again once it is
    // free.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].body, "first");
    EXPECT_EQ(records[1].body, "written");
}

TEST_F(DebugLogTest, ARecordThatCannotBeWrittenIsDroppedAndTheNextTriesAgain) {
    // A folder at the lock path makes opening the lock fail, so the record is dropped before the
    // log is even created.
    std::filesystem::create_directories(logPath + ".lock"); // the lock file cannot be opened
    const auto log = makeLog();
    log->event("launch", "dropped");
    EXPECT_FALSE(std::filesystem::exists(logPath));
    std::filesystem::remove(logPath + ".lock");
    // The failure is not remembered: the next record is tried again and written.
    log->event("launch", "written");
    EXPECT_EQ(logRecords(logPath).size(), 1u);

    std::filesystem::remove_all(folder / "logs");
    // A file where the logs folder should go makes folder creation fail. The call still returns
    // and leaves the file untouched.
    std::ofstream(folder / "logs").flush(); // the folder cannot be created
    log->event("launch", "dropped too");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "logs"));
}

// Records of threads writing at once never interleave, and each is in the file by the time its call
// returns, whichever thread appended it.
TEST_F(DebugLogTest, RecordsOfManyThreadsNeverInterleaveAndAreWrittenWhenTheCallReturns) {
    // Bodies are forced on, so each record holds the thread's text.
    environment = {{"KESTRIO_LOG_BODIES", "1"}};
    const auto log = makeLog();
    std::atomic<int> missing = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Six threads make 40 requests each. Every body is 1000 copies of the thread's
                // letter (a to f) followed by its index, so thread 2's eighth request is 1000 c's
                // then 7.
                const std::string body = std::string(1000, static_cast<char>('a' + t)) + std::to_string(i);
                log->request(body);
                // Checked right after request returns, in the calling thread: any body not yet in
                // the file counts as missing.
                missing += fileText(logPath).find(body + "\n") == std::string::npos;
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(missing, 0);
    const auto records = logRecords(logPath);
    ASSERT_EQ(records.size(), 240u);
    std::map<char, int> next;
    for (const auto& record : records) {
        const char writer = record.body[0];
        // For each letter, indices must run 0, 1, 2 … with no gaps, and each body must hold one
        // thread's letters only, so no two records interleave.
        EXPECT_EQ(record.body, std::string(1000, writer) + std::to_string(next[writer]++));
    }
}

} // namespace
} // namespace kestrio
