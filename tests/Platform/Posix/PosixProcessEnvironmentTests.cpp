/*
 * Tests that PosixProcessEnvironment finds this program's executable, reads file modification
 * times, tells a file's version from its identity, and looks up home folders. The executable path
 * is checked against the canonical target of /proc/self/exe. Times are read as seconds with their
 * fraction, and each call reads the file again, so a changed time or a removed file shows at once.
 * Versions come from the environment and identities from FileIdentity::at, and each case compares
 * both before and after one change to the file.
 */
#include "Platform/Posix/PosixProcessEnvironment.h"

#include "Platform/Posix/FileIdentity.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace kestrio::Platform {
namespace {

TEST(PosixProcessEnvironment, KnowsItsExecutableAndItsTime) {
    const PosixProcessEnvironment environment;
    const auto path = environment.executablePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, std::filesystem::canonical("/proc/self/exe").string());
    const auto modified = environment.modificationTime(*path);
    ASSERT_TRUE(modified);
    EXPECT_GT(*modified, 1e9);
    // Both a path that does not exist and an empty path give no time rather than a failure.
    EXPECT_FALSE(environment.modificationTime("/nonexistent/file"));
    EXPECT_FALSE(environment.modificationTime(""));
}

TEST(PosixProcessEnvironment, ReadsAFilesTimeAfreshWithItsFraction) {
    const TestSupport::TemporaryFolder folder;
    const std::string file = folder.write("program", "first");
    ::timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 250'000'000}};
    // The second timespec is the modification time: 1'600'000'000 seconds and 250'000'000
    // nanoseconds.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const PosixProcessEnvironment environment;
    // The 250'000'000 nanoseconds add 0.25 seconds, giving 1'600'000'000.25; a quarter is exact in
    // a double, so equality can be asked for.
    EXPECT_EQ(environment.modificationTime(file), 1'600'000'000.25);
    times[1] = {1'600'000'100, 0};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // The same environment object now reports the new time, so it does not keep what it read
    // before.
    EXPECT_EQ(environment.modificationTime(file), 1'600'000'100.0);
    std::filesystem::remove(file);
    EXPECT_EQ(environment.modificationTime(file), std::nullopt);
}

// A file's version and its identity tell different things: writing to a file makes another version of
// the same file, and a file put in its place is another file, even with the same modification time.
TEST(PosixProcessEnvironment, AFilesVersionChangesWhenItIsRewrittenAndItsIdentityOnlyWhenItIsReplaced) {
    const TestSupport::TemporaryFolder folder;
    const PosixProcessEnvironment environment;
    // Both times are set to whole seconds, so the replaced file can carry the original's exact
    // modification time.
    const auto setTime = [](const std::string& file, std::time_t seconds) {
        const ::timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    struct Case {
        const char* name;
        // Changes the file as the case says; answers the path to read it by then.
        std::function<std::string(const std::string& file)> change;
        bool sameVersion;
        bool sameFile;
    };
    const std::vector<Case> cases = {
        {"read again", [](const std::string& file) { return file; }, true, true},
        {"through a link",
         [](const std::string& file) {
             std::filesystem::create_symlink(file, file + ".link");
             return file + ".link";
         },
         true, true},
        {"rewritten",
         [&](const std::string& file) {
             std::ofstream(file, std::ios::binary) << "second";
             setTime(file, 1'600'000'100);
             return file;
         },
         false, true},
        {"replaced",
         [&](const std::string& file) {
             const std::string replacement = folder.write("replacement", "first");
             setTime(replacement, 1'600'000'000);
             // The replacement has the same content, size and time as the original, so only its
             // identity tells it apart, yet its version must differ too.
             std::filesystem::rename(replacement, file);
             return file;
         },
         false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case writes its own file, named after the case, so no change leaks into the next
        // case.
        const std::string file = folder.write(test.name, "first");
        setTime(file, 1'600'000'000);
        const std::optional<FileVersion> version = environment.fileVersion(file);
        const std::optional<FileIdentity> identity = FileIdentity::at(file);
        ASSERT_TRUE(version && identity);
        const std::string changed = test.change(file);
        EXPECT_EQ(environment.fileVersion(changed) == version, test.sameVersion);
        EXPECT_EQ(FileIdentity::at(changed) == identity, test.sameFile);
    }
    EXPECT_EQ(environment.fileVersion(folder / "missing"), std::nullopt);
    EXPECT_EQ(FileIdentity::at(folder / "missing"), std::nullopt);
}

TEST(PosixProcessEnvironment, FindsHomeFoldersOfKnownUsersOnly) {
    const PosixProcessEnvironment environment;
    EXPECT_EQ(environment.homeDirectoryOf("root"), "/root");
    EXPECT_FALSE(environment.homeDirectoryOf("no-such-user-kestrio"));
    EXPECT_FALSE(environment.homeDirectoryOf(""));
    // The name is "root" followed by a NUL and "x"; it must be refused, not cut at the NUL and
    // taken as root.
    EXPECT_FALSE(environment.homeDirectoryOf(std::string("root\0x", 6)));
    const auto home = environment.homeDirectory();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->starts_with('/'));
}

} // namespace
} // namespace kestrio::Platform
