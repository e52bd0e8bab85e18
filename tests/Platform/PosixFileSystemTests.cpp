#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace kestrio::Platform {
namespace {

std::uint32_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string contentOf(const FileSystem& files, const std::string& path) {
    const auto read = files.readFile(path);
    return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : "<error>";
}

class PosixFileSystemTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    PosixFileSystem files;
};

// Whatever the umask, a file written whole is private and replaces the old one without a trace of the
// temporary file it went through.
TEST_F(PosixFileSystemTest, WritesAFileWholeAndPrivately) {
    const std::string path = folder / "settings.json";
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
    const mode_t previousMask = ::umask(0);
    EXPECT_FALSE(files.writeFileAtomically(path, "new"));
    ::umask(previousMask);
    EXPECT_EQ(contentOf(files, path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    const auto missingFolder = files.writeFileAtomically(folder / "missing/settings.json", "x");
    ASSERT_TRUE(missingFolder);
    EXPECT_TRUE(missingFolder->noSuchFile);
    const auto intoAFolder = files.writeFileAtomically(folder.path(), "x"); // a folder stands in the way
    ASSERT_TRUE(intoAFolder);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1); // no leftover
}

TEST_F(PosixFileSystemTest, TellsAMissingFileFromOtherFailures) {
    const struct {
        const char* name;
        std::function<std::optional<FileError>()> operation;
        bool noSuchFile;
    } cases[] = {
        {"removing a missing file", [&] { return files.removeFile(folder / "none"); }, true},
        {"removing a folder", [&] { return files.removeFile(folder.path()); }, false},
        {"moving a missing file", [&] { return files.moveFile(folder / "none", folder / "other"); }, true},
        {"a file where a folder should be",
         [&] {
             std::ofstream(folder / "plain").flush();
             return files.createDirectories(folder / "plain/sub");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.operation();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->noSuchFile, c.noSuchFile);
    }
    const auto missing = files.readFile(folder / "none");
    ASSERT_TRUE(std::holds_alternative<FileError>(missing));
    EXPECT_TRUE(std::get<FileError>(missing).noSuchFile);
    const auto aFolder = files.readFile(folder.path());
    ASSERT_TRUE(std::holds_alternative<FileError>(aFolder));
    EXPECT_EQ(std::get<FileError>(aFolder).description, "Is a directory");
    EXPECT_FALSE(std::get<FileError>(aFolder).noSuchFile);
}

TEST_F(PosixFileSystemTest, AppendsAndCreatesPrivateFiles) {
    const std::string log = folder / "a/b/c.log";
    EXPECT_FALSE(files.createDirectories(folder / "a/b"));
    EXPECT_FALSE(files.createDirectories(folder / "a/b")); // already there
    EXPECT_FALSE(files.appendToFile(log, "one\n"));
    ::chmod(log.c_str(), 0666);
    EXPECT_FALSE(files.appendToFile(log, "two\n"));
    EXPECT_EQ(contentOf(files, log), "one\ntwo\n");
    EXPECT_EQ(modeOf(log), 0600u);
    EXPECT_EQ(files.fileSize(log), 8u);
    EXPECT_FALSE(files.fileSize(folder / "none"));

    EXPECT_FALSE(files.createEmptyFile(log));
    EXPECT_EQ(contentOf(files, log), "");
    EXPECT_TRUE(files.fileExists(log));
    EXPECT_FALSE(files.removeFile(log));
    EXPECT_FALSE(files.fileExists(log));
}

// The lock belongs to the open file: a second open of the same file, even in this process, cannot
// take it until the first lets go or closes.
TEST_F(PosixFileSystemTest, LockFilesExcludeEachOther) {
    const std::string path = folder / "x.lock";
    auto first = files.openLockFile(path);
    auto second = files.openLockFile(path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(first->tryLockExclusive());
    EXPECT_FALSE(second->tryLockExclusive());
    first->unlock();
    EXPECT_TRUE(second->tryLockExclusive());
    second.reset(); // closing releases it
    EXPECT_TRUE(first->tryLockExclusive());
    EXPECT_EQ(files.openLockFile(folder / "missing/x.lock"), nullptr);
}

TEST(PosixUserFolders, FollowTheXDGVariablesAndFallBackToTheHomeFolder) {
    const struct {
        std::optional<std::string> home, dataHome, stateHome;
        std::optional<std::string> support, logs;
    } cases[] = {
        {"/home/u", std::nullopt, std::nullopt, "/home/u/.local/share", "/home/u/.local/state"},
        {"/home/u", "/data", "/state", "/data", "/state"},
        {"/home/u", "", "relative/state", "/home/u/.local/share", "/home/u/.local/state"},
        {std::nullopt, "/data", std::nullopt, "/data", std::nullopt},
        {"not/absolute", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const PosixUserFolders folders(c.home, c.dataHome, c.stateHome);
        EXPECT_EQ(folders.applicationSupportDirectory(), c.support);
        EXPECT_EQ(folders.logsDirectory(), c.logs);
    }
}

} // namespace
} // namespace kestrio::Platform
