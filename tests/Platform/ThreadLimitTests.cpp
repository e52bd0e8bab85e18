// The child that the thread-limit tests run their scenarios in: run as root, it is another user, to whom
// the test's own temporary folder may be closed.

#include "Support/ScopedVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThreadLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace kestrio {
namespace {

TEST(ThreadLimit, TheChildMakesItsFoldersWhereItsUserMayWhateverTheTestsTemporaryFolder) {
    const TestSupport::TemporaryFolder closed; // made private to the test's user
    for (const std::string& temporary : {std::filesystem::temp_directory_path().string(), closed.path()}) {
        SCOPED_TRACE(temporary);
        const TestSupport::ScopedVariable tmpdir("TMPDIR", temporary);
        const std::optional<std::string> notRun = TestSupport::ThreadLimit::runInChild([] {
            const TestSupport::TemporaryFolder folder;
            EXPECT_EQ(::access(folder.path().c_str(), W_OK | X_OK), 0) << folder.path();
        });
        if (notRun) {
            GTEST_SKIP() << *notRun;
        }
    }
}

} // namespace
} // namespace kestrio
