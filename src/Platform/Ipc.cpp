#include "Platform/Ipc.h"

#include <algorithm>

namespace kestrio::Platform {

bool IpcPeerRequirement::admits(const IpcPeer& peer, std::uint32_t ownUid) const {
    return peer.uid == ownUid && peer.executable &&
           std::find(executables.begin(), executables.end(), *peer.executable) != executables.end();
}

} // namespace kestrio::Platform
