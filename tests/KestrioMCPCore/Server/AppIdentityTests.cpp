/*
 * Checks that every bundle ID, the launch agent names and the Mach service name are composed from
 * the prefix, team ID and variant, and that both requirement strings quote the team ID and the
 * identifiers they admit.
 */
#include "KestrioMCPCore/Server/AppIdentity.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrio;

TEST(AppIdentityNames, ComposeFromThePrefixTheTeamAndTheVariant) {
    namespace Id = AppIdentity;
    const std::string dotVariant = "." + std::string(Id::variant);
    // The ".kestrio" segment is part of every composed identifier, including the plist name.
    const std::string prefix = std::string(Id::bundleIdentifierPrefix) + ".kestrio";
    EXPECT_EQ(Id::appBundleID, prefix + dotVariant);
    EXPECT_EQ(Id::hostBundleID, prefix + ".host" + dotVariant);
    EXPECT_EQ(Id::relayBundleID, prefix + ".relay" + dotVariant);
    EXPECT_EQ(Id::launchAgentPlistName, prefix + ".host.plist");
    EXPECT_EQ(Id::launchAgentLabel, Id::hostBundleID);
    EXPECT_EQ(Id::base, Id::appBundleID);
    EXPECT_EQ(Id::machServiceName, std::string(Id::teamID) + "." + std::string(Id::hostBundleID));
    EXPECT_EQ(Id::teamID.size(), 10u);
    EXPECT_EQ(Id::hostBundleID, "local.kestrio.host.user");
    EXPECT_EQ(Id::expectedInstallDirectory, "~/Applications");
}

TEST(AppIdentityNames, RequirementsNameTheTeamAndTheIdentifiers) {
    namespace Id = AppIdentity;
    const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
    // Each value is wrapped in double quotes. callerRequirement admits either the relay identifier
    // or the app identifier, while hostRequirement admits only the host identifier.
    const std::string head = "anchor apple generic and certificate leaf[subject.OU] = " + quoted(Id::teamID);
    EXPECT_EQ(Id::callerRequirement, head + " and (identifier " + quoted(Id::relayBundleID) +
                                         " or identifier " + quoted(Id::appBundleID) + ")");
    EXPECT_EQ(Id::hostRequirement, head + " and identifier " + quoted(Id::hostBundleID));
}
