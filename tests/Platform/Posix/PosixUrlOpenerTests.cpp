#include "Platform/Posix/PosixUrlOpener.h"

#include "Support/FileText.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace kestrio {
namespace {

// An opener program that writes its arguments, one a line, to a file beside it.
struct RecordingOpener {
    TestSupport::TemporaryFolder folder;
    std::string record = folder / "opened";
    std::string program =
        folder.write("opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                   ".part\" && mv \"" + record + ".part\" \"" + record + "\"\n");
    RecordingOpener() { std::filesystem::permissions(program, std::filesystem::perms::owner_all); }

    // What the opener received, once it has run (empty when it did not within a few seconds).
    std::string received() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return TestSupport::fileText(record);
    }
};

TEST(PosixUrlOpener, HandsTheUrlToTheOpenerAsItsOneArgument) {
    RecordingOpener opener;
    Platform::PosixUrlOpener urls(opener.program);
    // Nothing in it is read by a shell.
    const std::string url = "x-test:pane?a=1&b=$(touch /tmp/x);c='d'";
    urls.open(url);
    EXPECT_EQ(opener.received(), url + "\n");
}

TEST(PosixUrlOpener, NeverPassesAnOptionAndIgnoresAMissingOpener) {
    RecordingOpener opener;
    Platform::PosixUrlOpener(opener.program).open("--help");
    Platform::PosixUrlOpener(opener.folder / "missing").open("x-test:pane");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(opener.record));
}

} // namespace
} // namespace kestrio
