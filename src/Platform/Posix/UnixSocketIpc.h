#pragma once

#include "Platform/Ipc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrio::Platform {

// Local connections over Unix-domain stream sockets. A service's socket is the service name in the
// user's runtime folder ($XDG_RUNTIME_DIR) when that is private to the user, else in "kestrio-<uid>"
// under the temporary folder, made 0700. Private: a folder, not a link (as the path is written, so
// "link/" is one), the user's own and closed to others; the folder under the temporary folder is
// refused when it is not. The socket is bound with a
// 077 umask. A listener holds "<socket>.lock" until it is invalidated, so one listener serves a name; a
// socket file left by a listener that is gone is removed only once a connection to it has been refused.
// A listener removes its socket file on invalidation only while the file is still the socket it bound;
// `reclaimName` binds again when that file has gone or been replaced.
//
// Out of descriptors, the listener closes each waiting connection at once (it keeps a spare descriptor
// for the room to take it) and pauses briefly before it accepts again.
//
// The peer check reads the peer's user and process id from the socket (SO_PEERCRED) and its
// executable from /proc/<pid>/exe; the peer counts as replaced when the file now at that path is not the
// one it runs (by device and inode), whether or not the old file lives on under another name. Every
// descriptor is close-on-exec and every send is MSG_NOSIGNAL.
class UnixSocketIpc final : public Ipc {
public:
    struct Folders {
        // Nothing, not absolute or not private: the private folder under `temporaryDirectory` is used.
        std::optional<std::string> runtimeDirectory;
        std::string temporaryDirectory = "/tmp";

        // $XDG_RUNTIME_DIR and $TMPDIR (else /tmp) of this process.
        static Folders fromEnvironment();
    };

    explicit UnixSocketIpc(Folders folders);

    struct SocketPath {
        std::string path;
        // Why the name or the folder cannot be used.
        std::optional<std::string> failure;
    };

    // Where the service's socket is, making the private folder when that is the one used.
    SocketPath socketPath(const std::string& serviceName) const;
    // Whether the process `pid` of this user, by the environment it was started with, keeps its
    // sockets in the same folder as this transport. False when that environment cannot be read.
    bool sharesFolderWith(std::int32_t pid) const;
    // Removes the socket file a listener left under the name when it ended without giving the name up
    // (stopped by a signal): only under the name's lock, and only a socket that refuses connections.
    // Nothing else is touched, nothing is made when no socket is there.
    void removeAbandonedName(const std::string& serviceName) const;

    std::variant<std::unique_ptr<IpcListener>, IpcListenError>
    listen(const std::string& serviceName, IpcPeerRequirement requirement,
           std::shared_ptr<IpcListenerDelegate> delegate) override;
    std::variant<std::shared_ptr<IpcConnection>, IpcConnectError>
    connect(const std::string& serviceName, const IpcPeerRequirement& requirement,
            double helloTimeout) override;

private:
    Folders folders_;
};

} // namespace kestrio::Platform
