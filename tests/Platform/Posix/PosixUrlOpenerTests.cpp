#include "Platform/Posix/PosixUrlOpener.h"

#include "Support/FileText.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrio {
namespace {

// An opener program that adds its arguments, one a line, to a record beside it.
struct RecordingOpener {
    TestSupport::TemporaryFolder folder;
    std::string record = folder / "opened";
    std::string program = folder.write(
        "opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + record + "\"\n");
    RecordingOpener() { std::filesystem::permissions(program, std::filesystem::perms::owner_all); }

    // What the opener received, once its record holds `last` (the argument of the last call made).
    std::string receivedThrough(const std::string& last) const {
        EXPECT_TRUE(TestSupport::waitsFor("the opener to record \"" + last + "\"", [&] {
            return TestSupport::fileText(record).find(last + "\n") != std::string::npos;
        }));
        return TestSupport::fileText(record);
    }
};

TEST(PosixUrlOpener, HandsTheUrlToTheOpenerAsItsOneArgument) {
    RecordingOpener opener;
    Platform::PosixUrlOpener urls(opener.program);
    // Nothing in it is read by a shell.
    const std::string url = "x-test:pane?a=1&b=$(touch /tmp/x);c='d'";
    urls.open(url);
    EXPECT_EQ(opener.receivedThrough(url), url + "\n");
}

TEST(PosixUrlOpener, NeverPassesAnOptionAndIgnoresAMissingOpener) {
    RecordingOpener opener;
    Platform::PosixUrlOpener urls(opener.program);
    urls.open("--help");
    Platform::PosixUrlOpener(opener.folder / "missing").open("x-test:pane");
    // The refused calls start nothing: the record holds the later URL alone.
    urls.open("x-test:after");
    EXPECT_EQ(opener.receivedThrough("x-test:after"), "x-test:after\n");
}

} // namespace
} // namespace kestrio
