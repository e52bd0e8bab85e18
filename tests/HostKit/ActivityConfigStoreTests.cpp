/*
 * Tests ActivityConfigStore, which keeps the activity settings in memory and in a JSON file under
 * the application-support folder. The fixture gives each test a temporary folder with data and
 * logs subfolders, a FakeFileSystem that can inject failures, and a DebugLog whose records the
 * tests read back from the log file. Loading clamps values. It falls back to deferral off when the
 * file is absent, damaged, oversized or unreadable, and sets a damaged file aside as .corrupt.
 * Updates are clamped, returned and kept in force, and written with mode 0600; a failed write is
 * logged but not undone.
 */
#include "HostKit/ActivityConfigStore.h"
#include "HostKit/DebugLog.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeFileSystem.h"
#include "Support/FileModes.h"
#include "Support/FileText.h"
#include "Support/LogRecords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace kestrio {
namespace {

using TestSupport::FakeFileSystem;
using TestSupport::fileText;
using TestSupport::logRecords;
using TestSupport::modeOf;

// Relative to the temporary folder, below the data folder that stands for application support.
constexpr const char* settingsPath = "data/KestrioMCP/activity-config.json";

// The settings in "data" (the application-support folder) of a temporary folder, the log in "logs".
class ActivityConfigStoreTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    // A test may replace this with a fresh fake that injects a failure before calling makeStore,
    // which takes the pointer as it is then.
    std::shared_ptr<FakeFileSystem> files = std::make_shared<FakeFileSystem>();
    const Platform::PosixUserFolders folders{folder.path(), folder / "data", folder / "logs"};
    // The environment lookup answers nothing for every name, so the options come from the folders,
    // with "host" and 7 passed as they stand.
    std::shared_ptr<DebugLog> log = std::make_shared<DebugLog>(
        DebugLog::Options::fromEnvironment([](const char*) { return std::nullopt; }, folders, "host", 7),
        files, std::make_shared<Platform::FakeClock>());
    const std::string path = folder / settingsPath;
    const std::string logPath = folder / "logs/KestrioMCP/kestrio.log";

    std::unique_ptr<ActivityConfigStore> makeStore() {
        // Each call builds a new store that reads the file again, so a second store shows what the
        // next start would load.
        return std::make_unique<ActivityConfigStore>(files, folders, log);
    }
    void writeFile(const std::string& at, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(at).parent_path());
        // Writes with the standard library directly, so failures injected into the fake never
        // touch the setup.
        std::ofstream(at, std::ios::binary) << content;
    }
    // The kinds and bodies of the log's records.
    std::vector<std::pair<std::string, std::string>> records() {
        std::vector<std::pair<std::string, std::string>> found;
        // Parses the log file at logPath; with no log written the list is empty.
        for (const auto& record : logRecords(logPath)) {
            found.emplace_back(record.kind, record.body);
        }
        return found;
    }
};

TEST_F(ActivityConfigStoreTest, WithoutAFileDeferralIsOffAndNothingIsWritten) {
    const auto store = makeStore();
    EXPECT_EQ(store->filePath(), path);
    EXPECT_EQ(store->current(), ActivityConfig::disabled);
    // Reading the defaults creates no file.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(records().empty());
}

TEST_F(ActivityConfigStoreTest, LoadsTheFileClampingItsValues) {
    // -5 is clamped up to 0 and 900 down to 600, as the expected value shows.
    writeFile(path, R"({"minIdleSeconds":-5,"deferBudgetSeconds":900,"onDeferTimeout":"executeAnyway",)"
                    R"("deferFocusTools":true})");
    EXPECT_EQ(makeStore()->current(), (ActivityConfig{0, 600, OnDeferTimeout::executeAnyway, true}));
    // Clamping on load writes no log record.
    EXPECT_TRUE(records().empty());
}

// A damaged file is logged, set aside under the ".corrupt" name (an older copy replaced) and deferral
// falls back to off.
TEST_F(ActivityConfigStoreTest, SetsADamagedFileAside) {
    const struct {
        const char* name;
        std::string content; // empty: a folder stands where the file should be
        bool readFails;
        std::string recordStart;
    } cases[] = {
        {"not JSON", "minIdleSeconds=5", false, "malformed at " + path + ": "},
        {"a field missing", R"({"minIdleSeconds":5,"deferBudgetSeconds":60,"onDeferTimeout":"reportBusy"})",
         false, "malformed at " + path + ": "},
        {"a field mistyped",
         R"({"minIdleSeconds":"5","deferBudgetSeconds":60,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         false, "malformed at " + path + ": "},
        {"not UTF-8", "{\"minIdleSeconds\":5,\"onDeferTimeout\":\"\xff\"}", false,
         "malformed at " + path + ": "},
        {"a folder in its place", "", false, "unreadable at " + path + ": Is a directory"},
        {"a read error", "{}", true, "unreadable at " + path + ": Injected failure"},
    };
    // Each case starts from empty data and logs folders and a new fake, so one case's quarantine
    // leaves nothing for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "logs");
        files = std::make_shared<FakeFileSystem>();
        if (c.readFails) {
            // The file is valid on disk, but reading it through the fake fails.
            files->fail(FakeFileSystem::Operation::readFile);
        }
        if (c.content.empty()) {
            // A folder at the settings path makes the read fail with Is a directory.
            std::filesystem::create_directories(path);
        } else {
            writeFile(path, c.content);
        }
        // The older .corrupt copy must be replaced by the newly damaged file.
        writeFile(path + ".corrupt", "an older damaged copy");

        EXPECT_EQ(makeStore()->current(), ActivityConfig::disabled);

        const auto logged = records();
        // Each damaged file gives exactly one ACTIVITY_CONFIG record, starting with malformed or
        // unreadable and the path.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, "ACTIVITY_CONFIG");
        EXPECT_TRUE(logged[0].second.starts_with(c.recordStart)) << logged[0].second;
        // The damaged file is moved away, so the next start finds no file and falls back to off.
        EXPECT_FALSE(std::filesystem::exists(path));
        // In the folder case there is no text to compare.
        if (!c.content.empty()) {
            EXPECT_EQ(fileText(path + ".corrupt"), c.content);
        }
    }
}

// A settings file is a few hundred bytes: a longer one (here valid settings after a run of blanks) is
// never read whole, but set aside as malformed; one just at the bound still loads.
TEST_F(ActivityConfigStoreTest, AFileLargerThanTheBoundIsSetAsideUnread) {
    const ActivityConfig settings{5, 60, OnDeferTimeout::executeAnyway, false};
    const std::string json = settings.jsonString();
    for (const std::uint64_t size :
         {ActivityConfigStore::maxFileBytes, ActivityConfigStore::maxFileBytes + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "logs");
        // Leading blanks pad the file to exactly `size` bytes and leave it valid JSON.
        writeFile(path, std::string(size - json.size(), ' ') + json);
        const bool fits = size <= ActivityConfigStore::maxFileBytes;

        // At maxFileBytes the padded settings load; one byte more and the file is rejected unread.
        EXPECT_EQ(makeStore()->current(), fits ? settings : ActivityConfig::disabled);

        if (fits) {
            EXPECT_TRUE(records().empty());
            continue;
        }
        EXPECT_EQ(records(),
                  (std::vector<std::pair<std::string, std::string>>{
                      {"ACTIVITY_CONFIG", "malformed at " + path + ": larger than 1048576 bytes"}}));
        EXPECT_FALSE(std::filesystem::exists(path));
        // The copy set aside keeps its full size, maxFileBytes + 1 bytes.
        EXPECT_EQ(std::filesystem::file_size(path + ".corrupt"), size);
    }
}

TEST_F(ActivityConfigStoreTest, AQuarantineThatFailsIsLoggedAndTheFileStays) {
    writeFile(path, "garbage");
    std::filesystem::create_directories(path + ".corrupt/inside"); // cannot be removed or replaced
    EXPECT_EQ(makeStore()->current(), ActivityConfig::disabled);
    // Three records in order: the parse failure, then failing to replace the old .corrupt, then
    // failing to move the file.
    EXPECT_EQ(
        records(),
        (std::vector<std::pair<std::string, std::string>>{
            {"ACTIVITY_CONFIG", "malformed at " + path + ": not a JSON object"},
            {"CONFIG_QUARANTINE_FAILED", "could not replace activity-config.json.corrupt: Is a directory"},
            {"CONFIG_QUARANTINE_FAILED", "could not set aside activity-config.json: Is a directory"},
        }));
    // Since the move failed, the damaged file stays in place unchanged.
    EXPECT_EQ(fileText(path), "garbage");
}

TEST_F(ActivityConfigStoreTest, AnUpdateIsClampedWrittenPrivatelyAndReturned) {
    writeFile(path, ActivityConfig::disabled.jsonString());
    ::chmod(path.c_str(), 0644);            // as another tool might have left it
    const mode_t previousMask = ::umask(0); // the store must not rely on the umask
    const auto store = makeStore();
    // 4000 is clamped to 3600 and -1 to 0; update returns the clamped value, which is also what
    // current() holds.
    const ActivityConfig stored = store->update({4000, -1, OnDeferTimeout::executeAnyway, true});
    ::umask(previousMask);

    const ActivityConfig expected{3600, 0, OnDeferTimeout::executeAnyway, true};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(store->current(), expected);
    EXPECT_EQ(fileText(path), expected.jsonString());
    // Mode 0600 although the file was 0644 and the umask was 0, so the store sets the permissions
    // itself.
    EXPECT_EQ(modeOf(path), 0600u);
    // A new store reading the file gets the same value.
    EXPECT_EQ(makeStore()->current(), expected); // what the next start reads
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data/KestrioMCP")) {
        names.push_back(entry.path().filename().string());
    }
    // Only the settings file remains, with no temporary file left beside it from the atomic write.
    EXPECT_EQ(names, std::vector<std::string>{"activity-config.json"}); // no temporary file left
    EXPECT_TRUE(records().empty());
}

// A failed write is logged; the new value is in force all the same. Only a failure to write counts: a
// file written but not re-moded afterwards holds the settings.
TEST_F(ActivityConfigStoreTest, AFailedWriteIsLoggedAndTheValueStaysInForce) {
    const struct {
        const char* name;
        std::optional<FakeFileSystem::Operation> failing;
        bool folderBlocked;
        std::string recordStart; // empty: no record
    } cases[] = {
        {"the folder cannot be created", std::nullopt, true, "persist failed at " + path + ": "},
        {"the write fails", FakeFileSystem::Operation::writeFileAtomically, false,
         "persist failed at " + path + ": Injected failure"},
        {"only the final chmod fails", FakeFileSystem::Operation::setPermissions, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "logs");
        // A fresh fake for each case, with at most one operation failing.
        files = std::make_shared<FakeFileSystem>();
        if (c.failing) {
            files->fail(*c.failing);
        }
        const auto store = makeStore();
        // The folder is blocked after the store is built, so creating it fails during update.
        if (c.folderBlocked) {
            // A plain file where the settings folder goes makes creating the folder fail.
            writeFile(folder / "data/KestrioMCP", "a file where the folder should be");
        }
        const ActivityConfig wanted{30, 90, OnDeferTimeout::reportBusy, true};
        // Even when the write fails, update returns the wanted value and keeps it in force.
        EXPECT_EQ(store->update(wanted), wanted);
        EXPECT_EQ(store->current(), wanted);
        const auto logged = records();
        // Only the chmod case logs nothing, and its file holds the settings.
        if (c.recordStart.empty()) {
            EXPECT_TRUE(logged.empty());
            EXPECT_EQ(fileText(path), wanted.jsonString());
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].first, "ACTIVITY_CONFIG");
            EXPECT_TRUE(logged[0].second.starts_with(c.recordStart)) << logged[0].second;
        }
    }
}

TEST_F(ActivityConfigStoreTest, WithoutAnApplicationSupportFolderTheSettingsLiveInMemory) {
    // With no application-support folder there is no settings path, so filePath() is empty.
    const Platform::PosixUserFolders nowhere{std::nullopt, std::nullopt, folder / "logs"};
    ActivityConfigStore store(files, nowhere, log);
    EXPECT_FALSE(store.filePath());
    const ActivityConfig wanted{10, 60, OnDeferTimeout::reportBusy, false};
    EXPECT_EQ(store.update(wanted), wanted);
    // The update is still kept in memory; the log records the persist failure without a path.
    EXPECT_EQ(records(), (std::vector<std::pair<std::string, std::string>>{
                             {"ACTIVITY_CONFIG", "persist failed at (no settings file): the user's "
                                                 "application-support folder is unknown"}}));
}

// Updates from several threads reach the file in the order they took effect: the file ends up holding
// the value in force.
TEST_F(ActivityConfigStoreTest, ConcurrentUpdatesLeaveTheFileHoldingTheValueInForce) {
    const auto store = makeStore();
    std::vector<std::thread> callers;
    // Four threads each make eight updates with distinct minimum idle values t*100+i, from 0 up to
    // 307.
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                const ActivityConfig wanted{t * 100 + i, 60, OnDeferTimeout::reportBusy, false};
                const ActivityConfig inForce = store->update(wanted);
                // Every update uses a budget of 60, so this holds whichever value update returns.
                EXPECT_EQ(inForce.deferBudgetSeconds, 60);
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    // After all threads finish, the file must match the value in force, so writes land in the
    // order their updates took effect.
    EXPECT_EQ(fileText(path), store->current().jsonString());
    // A new store loading the file agrees with the one that wrote it.
    EXPECT_EQ(makeStore()->current(), store->current());
}

} // namespace
} // namespace kestrio
