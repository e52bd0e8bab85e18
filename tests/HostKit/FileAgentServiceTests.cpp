/*
 * Tests FileAgentService against a fake file system rooted in a temporary folder. Registering
 * writes a registration record and an autostart desktop entry. status() is read back from three
 * things: whether the record exists, whether the entry is there and not hidden, and whether the
 * host program still exists. Failures come back as their description strings, and nullopt means
 * success.
 */
#include "HostKit/FileAgentService.h"

#include "HostProtocol/AgentRegistration.h"
#include "Platform/Posix/PosixUserFolders.h"

#include "Support/FakeFileSystem.h"
#include "Support/RecordingUrlOpener.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrio {
namespace {

using Platform::AgentStatus;

// A user's folders under a temporary folder, and this bundle's host program in it.
struct AgentRig {
    TestSupport::TemporaryFolder folder;
    TestSupport::FakeFileSystem files;
    // The user folders sit under the temporary folder, so the registration record and the state
    // never reach the real home.
    const Platform::PosixUserFolders folders{folder.path(), folder / "data", folder / "state"};
    TestSupport::RecordingUrlOpener urls;
    const std::string program = folder / "KestrioHost";
    const std::string autostart = folder / "config/autostart";
    FileAgentService agent{files, folders, urls, program, autostart};

    // The program has to exist before registerAgent runs; otherwise registerAgent returns the
    // missing-program message.
    AgentRig() { folder.write("KestrioHost", "#!/bin/sh\n"); }
    std::string entry() const { return autostart + "/local.kestrio.host.desktop"; }
};

TEST(FileAgentService, RegisteringWritesTheRecordAndTheAutostartEntry) {
    AgentRig rig;
    EXPECT_EQ(rig.agent.status(), AgentStatus::notRegistered);
    EXPECT_EQ(rig.agent.registerAgent(), std::nullopt);
    EXPECT_EQ(rig.agent.status(), AgentStatus::enabled);
    EXPECT_EQ(AgentRegistration::registeredProgram(rig.files, rig.folders), rig.program);
    EXPECT_TRUE(std::filesystem::exists(rig.entry()));

    // Turned off in the session's settings: registered, but waiting for the user.
    std::filesystem::remove(rig.entry());
    // The record is still present. Without a usable entry, whether it is gone or Hidden=true, the
    // status reads as requiresApproval rather than notRegistered.
    EXPECT_EQ(rig.agent.status(), AgentStatus::requiresApproval);
    rig.folder.write("config/autostart/local.kestrio.host.desktop", "[Desktop Entry]\nHidden=true\n");
    EXPECT_EQ(rig.agent.status(), AgentStatus::requiresApproval);

    // With the program gone, the status is notFound even though the record and the entry remain.
    std::filesystem::remove(rig.program);
    EXPECT_EQ(rig.agent.status(), AgentStatus::notFound);

    EXPECT_EQ(rig.agent.unregisterAgent(), std::nullopt);
    EXPECT_EQ(rig.agent.status(), AgentStatus::notRegistered);
    EXPECT_FALSE(std::filesystem::exists(rig.entry()));
    EXPECT_EQ(rig.agent.unregisterAgent(), std::nullopt); // nothing left to remove
}

TEST(FileAgentService, FailuresAreTheirDescriptions) {
    {
        AgentRig rig;
        std::filesystem::remove(rig.program);
        EXPECT_EQ(rig.agent.registerAgent(), "the host program is missing: " + rig.program);
    }
    {
        AgentRig rig;
        // The injected error text is returned verbatim, and the failed write leaves the agent
        // unregistered.
        rig.files.fail(TestSupport::FakeFileSystem::Operation::writeFileAtomically, "Read-only file system");
        EXPECT_EQ(rig.agent.registerAgent(), "Read-only file system");
        EXPECT_EQ(rig.agent.status(), AgentStatus::notRegistered);
    }
}

TEST(FileAgentService, TheEntryQuotesTheProgramPath) {
    // In the second case, " $ ` each gain two backslashes, a backslash becomes four, and % is
    // doubled. A newline yields no entry at all.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/opt/Kestrio MCP.app/KestrioHost", "Exec=\"/opt/Kestrio MCP.app/KestrioHost\"\n"},
        {"/opt/a\"b$c`d\\e%f/KestrioHost", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/KestrioHost\"\n"},
        {"/opt/line\nbreak/KestrioHost", std::nullopt},
    };
    for (const auto& [program, execLine] : cases) {
        SCOPED_TRACE(program);
        const auto entry = FileAgentService::autostartEntry(program);
        ASSERT_EQ(entry.has_value(), execLine.has_value());
        if (entry) {
            // The leading newline anchors the match at the start of a line.
            EXPECT_NE(entry->find("\n" + *execLine), std::string::npos) << *entry;
        }
    }
}

} // namespace
} // namespace kestrio
