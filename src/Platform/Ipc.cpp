/*
 * Decides whether a connection's peer may be admitted: the same user, running a listed executable,
 * whose file has not been replaced since it started; the connecting side also learns which of
 * these failed.
 */
#include "Platform/Ipc.h"

#include <algorithm>

namespace kestrio::Platform {

namespace {

bool listed(const std::vector<std::string>& executables, const IpcPeer& peer, std::uint32_t ownUid) {
    // A peer whose executable could not be read is never listed, and an empty list matches nobody.
    return peer.uid == ownUid && peer.executable &&
           std::find(executables.begin(), executables.end(), *peer.executable) != executables.end();
}

} // namespace

bool IpcPeerRequirement::admits(const IpcPeer& peer, std::uint32_t ownUid) const {
    return !peer.replaced && listed(executables, peer, ownUid);
}

std::optional<IpcConnectError> IpcConnectError::refusing(const IpcPeerRequirement& requirement,
                                                         const IpcPeer& peer, std::uint32_t ownUid) {
    // Checked before `replaced`, so a peer failing both is reported as rejected.
    if (!listed(requirement.executables, peer, ownUid)) {
        return IpcConnectError{Kind::rejected, std::string(listenerRejected)};
    }
    if (peer.replaced) {
        return IpcConnectError{Kind::replaced, std::string(listenerReplaced)};
    }
    return std::nullopt;
}

} // namespace kestrio::Platform
