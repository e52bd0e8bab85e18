/*
 * Checks that the app's identity strings are built from one shared prefix, team ID and variant,
 * and that the two requirement strings quote the team and the allowed bundle identifiers. It also
 * checks that PasteOutcome's clipboard-restore values convert both ways to exact snake_case texts,
 * and that near-miss spellings are refused. QuiescenceConfig is checked to compare its windows by
 * value and to keep whatever is stored in it.
 */
#include "KestrioMCPCore/Records/PasteOutcome.h"
#include "KestrioMCPCore/Records/QuiescenceConfig.h"
#include "KestrioMCPCore/Server/AppIdentity.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrio;

// Each identifier is rebuilt from its parts, so a change to how the parts are joined fails here
// even if the constants still agree with each other.
TEST(AppIdentityNames, ComposeFromThePrefixTheTeamAndTheVariant) {
    namespace Id = AppIdentity;
    const std::string dotVariant = "." + std::string(Id::variant);
    const std::string prefix = std::string(Id::bundleIdentifierPrefix) + ".kestrio";
    EXPECT_EQ(Id::appBundleID, prefix + dotVariant);
    EXPECT_EQ(Id::hostBundleID, prefix + ".host" + dotVariant);
    EXPECT_EQ(Id::relayBundleID, prefix + ".relay" + dotVariant);
    // The plist name has no variant suffix, unlike the host bundle ID it belongs with.
    EXPECT_EQ(Id::launchAgentPlistName, prefix + ".host.plist");
    EXPECT_EQ(Id::launchAgentLabel, Id::hostBundleID);
    EXPECT_EQ(Id::base, Id::appBundleID);
    EXPECT_EQ(Id::machServiceName, std::string(Id::teamID) + "." + std::string(Id::hostBundleID));
    // Only the team ID's length is pinned, at ten characters, not its value.
    EXPECT_EQ(Id::teamID.size(), 10u);
    // Since hostBundleID is prefix + ".host" + dotVariant, this one literal also fixes
    // bundleIdentifierPrefix and variant.
    EXPECT_EQ(Id::hostBundleID, "local.kestrio.host.user");
    EXPECT_EQ(Id::expectedInstallDirectory, "~/Applications");
}

TEST(AppIdentityNames, RequirementsNameTheTeamAndTheIdentifiers) {
    namespace Id = AppIdentity;
    const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
    const std::string head = "anchor apple generic and certificate leaf[subject.OU] = " + quoted(Id::teamID);
    EXPECT_EQ(Id::callerRequirement,
              head + " and (identifier " + quoted(Id::relayBundleID) + " or identifier " + quoted(Id::appBundleID) + ")");
    EXPECT_EQ(Id::hostRequirement, head + " and identifier " + quoted(Id::hostBundleID));
}

TEST(PasteOutcomeRestore, ConvertsToAndFromRawTexts) {
    using Restore = PasteOutcome::ClipboardRestore;
    const std::pair<Restore, const char*> cases[] = {
        {Restore::restored, "restored"},
        {Restore::restoredWithoutPromises, "restored_without_promises"},
        {Restore::skippedExternalWrite, "skipped_external_write"},
        {Restore::failed, "failed"},
        {Restore::nothingToRestore, "nothing_to_restore"},
    };
    for (const auto& [restore, raw] : cases) {
        EXPECT_EQ(PasteOutcome::rawValue(restore), raw);
        EXPECT_EQ(PasteOutcome::clipboardRestoreFromRaw(raw), restore);
    }
    // Matching is exact: capitalised forms, the camelCase enum name and the empty text all give
    // nullopt.
    for (const char* raw : {"", "Restored", "RESTORED_WITHOUT_PROMISES", "restoredWithoutPromises"}) {
        EXPECT_EQ(PasteOutcome::clipboardRestoreFromRaw(raw), std::nullopt) << raw;
    }
    // Aggregate order is posted, then clipboardRestore, then heldMs.
    const PasteOutcome outcome{true, Restore::failed, 42};
    EXPECT_TRUE(outcome.posted);
    EXPECT_EQ(outcome.clipboardRestore, Restore::failed);
    EXPECT_EQ(outcome.heldMs, 42);
}

TEST(QuiescenceConfigRecord, ComparesAllThreeWindows) {
    const QuiescenceConfig standard{400, 3000, 3000};
    EXPECT_EQ(standard, (QuiescenceConfig{400, 3000, 3000}));
    // A change of one in only the third value, or in only the first, breaks equality, so
    // operator== reads each of those fields.
    EXPECT_NE(standard, (QuiescenceConfig{400, 3000, 2999}));
    EXPECT_NE(standard, (QuiescenceConfig{401, 3000, 3000}));
    QuiescenceConfig edited = standard;
    edited.capMs = -1; // stored as given
    EXPECT_EQ(edited.capMs, -1);
}
