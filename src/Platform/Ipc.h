#pragma once

#include "Platform/IpcConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrio::Platform {

// Who is at the other end of a connection, as the transport learned it when the connection was made.
struct IpcPeer {
    std::uint32_t uid = 0;
    std::int32_t pid = 0;
    // The peer's executable file; nothing when it could not be read.
    std::optional<std::string> executable;
    // The file at `executable` is no longer the one the process runs: it has been removed or replaced
    // since the process started.
    bool replaced = false;
};

// What a peer must be for a connection to be made: a process of this very user running one of the
// listed programs (absolute paths), as the file now at that path. An empty list admits nobody.
struct IpcPeerRequirement {
    std::vector<std::string> executables;

    // A peer running an older copy of a listed program, one whose file has been replaced since it
    // started, is never admitted.
    bool admits(const IpcPeer& peer, std::uint32_t ownUid) const;
};

// Asked about every connection whose peer met the listener's requirement, on the listener's own
// thread. To take the connection it configures it, resumes it and answers true; a connection answered
// false is invalidated.
class IpcListenerDelegate {
public:
    virtual ~IpcListenerDelegate() = default;

    virtual bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) = 0;
};

// A named service that connections come in to. It accepts nothing before `resume`. Any thread.
class IpcListener {
public:
    virtual ~IpcListener() = default;

    virtual void resume() = 0;
    // Stops accepting and gives the name up; connections already made go on. Once.
    virtual void invalidate() = 0;
    // Takes the name back when it no longer leads here (what made it reachable was removed or replaced
    // meanwhile). Nothing when it still leads here, once invalidated, or when the name cannot be had
    // now: a later call tries again.
    virtual void reclaimName() = 0;
};

// Why a listener could not be set up.
struct IpcListenError {
    enum class Kind {
        alreadyServed, // another listener answers under the name
        failed,
    };
    static constexpr std::string_view servedElsewhere = "another process serves the name";

    Kind kind = Kind::failed;
    std::string description;
};

// Why a connection could not be made.
struct IpcConnectError {
    enum class Kind {
        noService, // nobody listens under the name, or the listener gave it up as it was reached
        rejected,  // the listener did not meet the requirement, or closed the connection before its hello
        replaced,  // the listener runs an older copy of a program the requirement names
        failed,
    };
    static constexpr std::string_view listenerRejected =
        "the service's process does not meet the requirement";
    static constexpr std::string_view listenerReplaced =
        "the service's process runs a program whose file has since been replaced";
    static constexpr std::string_view closedBeforeHello =
        "the service closed the connection before its hello";

    // Why a connecting side refuses the listener `peer`: nothing when the requirement admits it.
    static std::optional<IpcConnectError> refusing(const IpcPeerRequirement& requirement, const IpcPeer& peer,
                                                   std::uint32_t ownUid);

    Kind kind = Kind::failed;
    std::string description;
};

// Local connections between the system's own processes, one user's: a listener under a service name,
// and connections to it. Both sides check their peer before anything is read from it: a peer that does
// not meet the requirement is closed on, and nothing is reported about it. Any thread.
class Ipc {
public:
    virtual ~Ipc() = default;

    // Takes the service name; the listener is resumed by the caller.
    virtual std::variant<std::unique_ptr<IpcListener>, IpcListenError>
    listen(const std::string& serviceName, IpcPeerRequirement requirement,
           std::shared_ptr<IpcListenerDelegate> delegate) = 0;

    // Connects to the listener under the name, checks it and waits up to `helloTimeout` seconds for its
    // hello, so that the listener's exported interfaces are known. The connection is then configured
    // and resumed by the caller.
    virtual std::variant<std::shared_ptr<IpcConnection>, IpcConnectError>
    connect(const std::string& serviceName, const IpcPeerRequirement& requirement, double helloTimeout) = 0;
};

} // namespace kestrio::Platform
