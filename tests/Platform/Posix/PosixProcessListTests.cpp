/*
 * Tests that PosixProcessList::ownProcesses lists this process and a forked child, each with the
 * canonical path of its executable. Process 1 appears only when the test runs as root. A program
 * whose file was replaced by rename while it runs is still listed under the path it was started
 * from.
 */
#include "Platform/Posix/PosixProcessList.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrio {
namespace {

TEST(PosixProcessList, ListsThisProcessAndAChildWithTheirResolvedExecutable) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // The list is taken while the child waits in pause(), before it is killed and reaped.
    const auto listed = Platform::PosixProcessList().ownProcesses();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const pid_t pid : {::getpid(), child}) {
        const auto found =
            std::find_if(listed.begin(), listed.end(), [pid](const auto& p) { return p.pid == pid; });
        ASSERT_NE(found, listed.end());
        // A forked child shares the parent's executable, so both entries name the same path.
        EXPECT_EQ(found->executable, self);
    }
    // Process 1 counts as one of ours only when the test runs as user 0.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& p) { return p.pid == 1; }),
              ::getuid() == 0 ? 1 : 0);
}

// A program updated while it runs: the link to its executable then names the old file as deleted.
TEST(PosixProcessList, ListsAProgramWhoseFileWasReplacedUnderThePathItWasStartedFrom) {
    const TestSupport::TemporaryFolder folder;
    const std::string program = std::filesystem::canonical(folder.path()).string() + "/program";
    std::filesystem::copy_file("/bin/cat", program);
    const TestSupport::SpawnedProgram running(program.c_str(), {},
                                              TestSupport::SpawnedProgram::Streams::piped);
    std::filesystem::copy_file("/bin/cat", program + ".new");
    // The rename puts a new file at the path, so the running program's executable is no longer the
    // file found there.
    std::filesystem::rename(program + ".new", program);

    const auto listed = Platform::PosixProcessList().ownProcesses();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&running](const auto& p) { return p.pid == running.pid(); });
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->executable, program);
}

} // namespace
} // namespace kestrio
