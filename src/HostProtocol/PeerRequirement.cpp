/*
 * Scans the text of a code-signing requirement for team and identifier clauses. It turns the
 * identifiers into the executables, inside the checker's bundle, that a peer may run.
 */
#include "HostProtocol/PeerRequirement.h"

#include "HostProtocol/BundleLayout.h"
#include "KestrioMCPCore/Server/AppIdentity.h"

#include <vector>

namespace kestrio::PeerRequirement {

namespace {

constexpr std::string_view identifierClause = "identifier \"";
constexpr std::string_view teamClause = "leaf[subject.OU] = \"";

// The quoted values that follow each occurrence of `clause`.
std::vector<std::string_view> valuesAfter(std::string_view text, std::string_view clause) {
    std::vector<std::string_view> values;
    // Each search resumes past the previous closing quote. For example, `identifier "a" or
    // identifier "b"` gives {"a", "b"}.
    for (std::size_t at = text.find(clause); at != std::string_view::npos; at = text.find(clause, at)) {
        at += clause.size();
        const std::size_t end = text.find('"', at);
        // An unclosed quote ends the scan and keeps the values found so far.
        if (end == std::string_view::npos) {
            break;
        }
        // The values are views into `text`, valid only while the requirement text lives.
        values.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return values;
}

} // namespace

Platform::IpcPeerRequirement evaluated(std::string_view requirement,
                                       const std::optional<std::string>& bundle) {
    Platform::IpcPeerRequirement admitted;
    if (!bundle) {
        // Without a bundle, the empty result admits no program.
        return admitted;
    }
    for (const std::string_view team : valuesAfter(requirement, teamClause)) {
        // Any team other than ours empties the result; a requirement with no team clause passes
        // this check.
        if (team != AppIdentity::teamID) {
            return admitted;
        }
    }
    for (const std::string_view identifier : valuesAfter(requirement, identifierClause)) {
        // Identifiers that are not ours are skipped. Ours map to their path in the bundle, for
        // example the app's identifier to "<bundle>/Contents/MacOS/KestrioMCP".
        if (const std::optional<std::string> program = BundleLayout::programOf(*bundle, identifier)) {
            admitted.executables.push_back(*program);
        }
    }
    return admitted;
}

} // namespace kestrio::PeerRequirement
