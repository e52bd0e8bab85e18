#include "Platform/Posix/PosixProcessEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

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
