#include "Platform/Ipc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {
namespace {

// How a connecting side judges its listener: only this user's process running a listed program as the
// file now at its path is admitted; an older copy of a listed program, whose file has been replaced
// since it started, is told apart from any other program, and admitted no more than one.
TEST(IpcPeerRequirement, AnOlderCopyOfAListedProgramIsToldApartButNeverAdmitted) {
    struct Case {
        const char* name;
        IpcPeer listener;
        std::optional<IpcConnectError::Kind> refused;
    };
    const std::string host = "/Applications/KestrioMCP.app/Host";
    const IpcPeerRequirement requirement{{host}};
    const std::vector<Case> cases = {
        {"the listed program", {501, 100, host}, std::nullopt},
        {"an older copy of it", {501, 100, host, true}, IpcConnectError::Kind::replaced},
        {"another program", {501, 100, "/opt/Other/Host"}, IpcConnectError::Kind::rejected},
        {"an older copy of another", {501, 100, "/opt/Other/Host", true}, IpcConnectError::Kind::rejected},
        {"another user's older copy", {502, 100, host, true}, IpcConnectError::Kind::rejected},
        {"an unreadable program", {501, 100, std::nullopt, true}, IpcConnectError::Kind::rejected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(requirement.admits(test.listener, 501), !test.refused);
        const std::optional<IpcConnectError> refusal =
            IpcConnectError::refusing(requirement, test.listener, 501);
        ASSERT_EQ(refusal.has_value(), test.refused.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->kind, *test.refused);
        }
    }
}

} // namespace
} // namespace kestrio::Platform
