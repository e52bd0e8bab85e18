#include "Platform/Posix/PosixProcessEnvironment.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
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
    EXPECT_FALSE(environment.modificationTime("/nonexistent/file"));
    EXPECT_FALSE(environment.modificationTime(""));
}

TEST(PosixProcessEnvironment, ReadsAFilesTimeAfreshWithItsFraction) {
    const TestSupport::TemporaryFolder folder;
    const std::string file = folder.write("program", "first");
    ::timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const PosixProcessEnvironment environment;
    EXPECT_EQ(environment.modificationTime(file), 1'600'000'000.25);
    times[1] = {1'600'000'100, 0};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(environment.modificationTime(file), 1'600'000'100.0);
    std::filesystem::remove(file);
    EXPECT_EQ(environment.modificationTime(file), std::nullopt);
}

TEST(PosixProcessEnvironment, FindsHomeFoldersOfKnownUsersOnly) {
    const PosixProcessEnvironment environment;
    EXPECT_EQ(environment.homeDirectoryOf("root"), "/root");
    EXPECT_FALSE(environment.homeDirectoryOf("no-such-user-kestrio"));
    EXPECT_FALSE(environment.homeDirectoryOf(""));
    EXPECT_FALSE(environment.homeDirectoryOf(std::string("root\0x", 6)));
    const auto home = environment.homeDirectory();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->starts_with('/'));
}

} // namespace
} // namespace kestrio::Platform
