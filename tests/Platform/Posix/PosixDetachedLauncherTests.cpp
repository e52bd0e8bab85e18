/*
 * Checks that a detached launch leaves this process nothing to reap. The program must run in a
 * session of its own, with a parent other than this process, in "/" and with standard input from
 * /dev/null. Paths that cannot be started must be refused. The script writes its report to a
 * ".part" file and renames it, so the report never shows up half written.
 */
#include "Platform/Posix/PosixDetachedLauncher.h"

#include "Support/TemporaryFolder.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrio {
namespace {

TEST(PosixDetachedLauncher, TheProgramRunsInASessionOfItsOwnAndLeavesNoChildBehind) {
    const TestSupport::TemporaryFolder folder;
    const std::string report = folder / "report";
    // The started program writes its session, its parent, its folder and its standard input.
    const std::string program =
        folder.write("program", "#!/bin/sh\n"
                                "echo \"$(ps -o sid= -p $$) $PPID $(pwd) $(readlink /proc/$$/fd/0)\" > " +
                                    report + ".part && mv " + report + ".part " + report + "\n");
    // owner_all gives mode 0700, so the owner may run the script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    Platform::PosixDetachedLauncher launcher;
    ASSERT_TRUE(launcher.launchDetached(program));

    // Nothing of it is left for this process to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means there are no children at all, not merely none that have exited.
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(TestSupport::waitsFor("the program to write its report",
                                      [&] { return std::filesystem::exists(report); }));
    std::ifstream written(report);
    pid_t session = 0;
    pid_t parent = 0;
    std::string workingFolder;
    std::string input;
    ASSERT_TRUE(written >> session >> parent >> workingFolder >> input);
    // A session id unlike this process's shows that the program was put in a session of its own.
    EXPECT_NE(session, ::getsid(0));
    // A parent other than this process fits the empty waitpid above: the program is not this
    // process's direct child.
    EXPECT_NE(parent, ::getpid());
    EXPECT_EQ(workingFolder, "/");
    EXPECT_EQ(input, "/dev/null");
}

TEST(PosixDetachedLauncher, AProgramThatCannotBeStartedIsReportedSo) {
    const TestSupport::TemporaryFolder folder;
    const std::string notExecutable = folder.write("data", "not a program");
    Platform::PosixDetachedLauncher launcher;
    // A relative path, an empty path, a missing file and a file without execute permission must
    // each be refused.
    for (const std::string& path :
         {std::string("relative/program"), std::string(""), folder / "missing", notExecutable}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(launcher.launchDetached(path));
    }
    // A refused launch must leave no child behind either.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
} // namespace kestrio
