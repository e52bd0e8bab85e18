#include "Platform/Posix/UnixSocketIpc.h"

#include "Platform/Posix/FileDescriptor.h"
#include "Platform/Posix/FileIdentity.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixProcessProbe.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kestrio::Platform {

namespace {

constexpr const char* runtimeVariable = "XDG_RUNTIME_DIR";
constexpr const char* temporaryVariable = "TMPDIR";
constexpr const char* lockSuffix = ".lock";
constexpr const char* privateFolderPrefix = "/kestrio-";
constexpr const char* badName = "the service name is not a plain file name";
constexpr const char* pathTooLong = "the socket's path is too long";
constexpr const char* notASocket = "something other than a socket stands at the service's path";
constexpr const char* listenerEnded = "the service's process ended as it was reached";
constexpr const char* nameGivenUp = "the service gave its name up as it was reached";

std::string systemError(int code) {
    return std::error_code(code, std::generic_category()).message();
}

bool retried(int result) {
    return result == -1 && errno == EINTR;
}

std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

FileDescriptor newSocket() {
    return FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

// 0 when connected, else the errno of the attempt.
int connectTo(int fd, const sockaddr_un& address) {
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (retried(result));
    return result == 0 ? 0 : errno;
}

// The process at the other end, as the kernel recorded it when the connection was made.
std::optional<IpcPeer> peerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0) {
        return std::nullopt;
    }
    IpcPeer peer{credentials.uid, credentials.pid, std::nullopt};
    if (auto program = PosixProcessProbe::startedProgramOf(credentials.pid)) {
        peer.executable = std::move(program->path);
        peer.replaced = program->replaced;
    }
    return peer;
}

// Whether the process has ended or is ending (exiting, a zombie, or gone): its executable may no longer
// be readable.
bool hasEnded(std::int32_t pid) {
    constexpr int stateField = 3;
    constexpr int flagsField = 9;
    constexpr std::uint64_t exitingFlag = 0x4; // the kernel's PF_EXITING
    const std::optional<std::string> stat = PosixProcessProbe::statOf(pid);
    const std::optional<std::string_view> state =
        stat ? PosixProcessProbe::statField(*stat, stateField) : std::nullopt;
    const std::optional<std::uint64_t> flags =
        stat ? PosixProcessProbe::statNumber(*stat, flagsField) : std::nullopt;
    return !state || !flags || *state == "Z" || *state == "X" || (*flags & exitingFlag) != 0;
}

class SocketChannel final : public IpcChannel {
public:
    explicit SocketChannel(FileDescriptor socket) : socket_(std::move(socket)) {}

    long read(char* buffer, std::size_t capacity) override {
        ssize_t got = 0;
        do {
            got = ::recv(socket_.get(), buffer, capacity, 0);
        } while (retried(static_cast<int>(got)));
        return got;
    }

    bool waitReadable(double seconds) override {
        pollfd watched{socket_.get(), POLLIN, 0};
        const int milliseconds =
            static_cast<int>(std::fmin(std::ceil(std::fmax(seconds, 0.0) * 1000), INT_MAX));
        int ready = 0;
        do {
            ready = ::poll(&watched, 1, milliseconds); // an interrupted wait starts over: a little longer
        } while (retried(ready));
        return ready > 0;
    }

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    long tryWrite(std::string_view bytes) override {
        ssize_t sent = 0;
        do {
            sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (retried(static_cast<int>(sent)));
        if (sent < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
        return sent;
    }

    void shutdown() override { ::shutdown(socket_.get(), SHUT_RDWR); }

private:
    FileDescriptor socket_;
};

// Binds with group and others masked out, so the socket is never open to them for a moment. The umask
// is the process's: a file another thread makes at this moment is made private too, which only narrows
// who may use it.
int bindPrivately(int fd, const sockaddr_un& address) {
    const mode_t previous = ::umask(077);
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(previous);
    return result == 0 ? 0 : error;
}

// The socket file standing at the path, if a socket stands there.
std::optional<FileIdentity> socketFileAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity(info);
}

// The name's lock, "<socket>.lock", held for as long as the descriptor stays open: the one holder may
// bind the socket. Fails as `alreadyServed` while another holds it.
std::variant<FileDescriptor, IpcListenError> lockName(const std::string& path) {
    using Kind = IpcListenError::Kind;
    FileDescriptor lock(::open((path + lockSuffix).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) {
        return IpcListenError{Kind::failed, path + lockSuffix + ": " + systemError(errno)};
    }
    int locked = 0;
    do {
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (retried(locked));
    if (locked != 0) {
        return errno == EWOULDBLOCK
                   ? IpcListenError{Kind::alreadyServed, std::string(IpcListenError::servedElsewhere)}
                   : IpcListenError{Kind::failed, systemError(errno)};
    }
    return lock;
}

// Whether the open descriptor is the file now at the path (its folder may have been removed and made
// again, with a new file in it).
bool isStillAt(const FileDescriptor& file, const std::string& path) {
    struct stat opened {};
    return ::fstat(file.get(), &opened) == 0 && FileIdentity(opened).sizeIfAt(path).has_value();
}

// Removes the socket at the path once the listener that bound it is gone: a connection to it is
// refused. A listener that answers there, or anything other than a socket, is left alone.
std::optional<IpcListenError> removeRefusingSocket(const std::string& path, const sockaddr_un& address) {
    using Kind = IpcListenError::Kind;
    FileDescriptor probe = newSocket();
    const int probed = probe ? connectTo(probe.get(), address) : errno;
    if (probed == 0) {
        return IpcListenError{Kind::alreadyServed, std::string(IpcListenError::servedElsewhere)};
    }
    if (probed != ECONNREFUSED) {
        return IpcListenError{Kind::failed, path + ": " + systemError(probed)};
    }
    if (!socketFileAt(path)) {
        return IpcListenError{Kind::failed, path + ": " + notASocket};
    }
    ::unlink(path.c_str());
    return std::nullopt;
}

struct BoundSocket {
    FileDescriptor socket; // listening
    FileIdentity file;     // the socket file it was bound as
};

// Binds a listening socket at the path, for the holder of the name's lock. A socket left there by a
// listener that is gone (it refuses connections) is replaced; a listener that answers there, or
// anything other than a socket, is left alone.
std::variant<BoundSocket, IpcListenError> bindListening(const std::string& path) {
    using Kind = IpcListenError::Kind;
    const sockaddr_un address = *addressOf(path);
    FileDescriptor socket = newSocket();
    if (!socket) {
        return IpcListenError{Kind::failed, systemError(errno)};
    }
    int bound = bindPrivately(socket.get(), address);
    if (bound == EADDRINUSE) {
        // Something is there already: a live listener answers, a dead one's socket refuses.
        if (auto failure = removeRefusingSocket(path, address)) {
            return std::move(*failure);
        }
        bound = bindPrivately(socket.get(), address);
    }
    if (bound != 0) {
        return IpcListenError{Kind::failed, path + ": " + systemError(bound)};
    }
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return IpcListenError{Kind::failed, path + ": " + systemError(error)};
    }
    const std::optional<FileIdentity> file = socketFileAt(path);
    if (!file) {
        return IpcListenError{Kind::failed, path + ": " + notASocket}; // taken away as it was made
    }
    return BoundSocket{std::move(socket), *file};
}

FileDescriptor spareDescriptor() {
    return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

class SocketListener final : public IpcListener {
public:
    SocketListener(BoundSocket bound, FileDescriptor lock, std::string path, IpcPeerRequirement requirement,
                   std::shared_ptr<IpcListenerDelegate> delegate)
        : socket_(std::move(bound.socket)), file_(bound.file), lock_(std::move(lock)), path_(std::move(path)),
          requirement_(std::move(requirement)), delegate_(std::move(delegate)),
          wake_(::eventfd(0, EFD_CLOEXEC)), spare_(spareDescriptor()) {}
    ~SocketListener() override {
        invalidate();
        std::thread acceptor;
        {
            std::lock_guard lock(mutex_);
            acceptor = std::move(acceptor_);
        }
        if (acceptor.joinable()) {
            if (acceptor.get_id() == std::this_thread::get_id()) {
                acceptor.detach(); // a delegate letting go of its own listener; the loop ends after it
            } else {
                acceptor.join();
            }
        }
    }

    void resume() override {
        std::lock_guard lock(mutex_);
        if (resumed_ || invalidated_) {
            return;
        }
        resumed_ = true;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // Never waits for the accepting thread, which may be inside the delegate: a delegate may invalidate
    // its listener while holding a lock its accepting code takes.
    void invalidate() override {
        {
            std::lock_guard lock(mutex_);
            if (invalidated_) {
                return;
            }
            invalidated_ = true;
            // The name goes while the lock still says it is ours, and the file only while it is the
            // socket this listener bound, not one that has taken its place.
            if (socketFileAt(path_) == file_) {
                ::unlink(path_.c_str());
            }
            lock_.reset();
            replacement_.reset();
        }
        wake();
    }

    void reclaimName() override {
        std::lock_guard lock(mutex_);
        if (invalidated_ || socketFileAt(path_) == file_) {
            return;
        }
        // A lock file removed with its folder keeps no one out: the name is bound again only under
        // the lock now at its path, and left to whoever holds that.
        if (!isStillAt(lock_, path_ + lockSuffix)) {
            auto lock = lockName(path_);
            auto* taken = std::get_if<FileDescriptor>(&lock);
            if (taken == nullptr) {
                return;
            }
            lock_ = std::move(*taken);
        }
        auto bound = bindListening(path_);
        auto* fresh = std::get_if<BoundSocket>(&bound);
        if (fresh == nullptr) {
            return; // the next check tries again
        }
        file_ = fresh->file;
        replacement_ = std::move(fresh->socket);
        wake();
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t woke = ::write(wake_.get(), &one, sizeof one);
    }

    // Only this thread touches the listening socket once the listener is resumed.
    void acceptLoop() {
        while (true) {
            pollfd watched[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (watched[1].revents != 0) {
                if (!handleWake()) {
                    break;
                }
                continue;
            }
            FileDescriptor accepted(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!accepted) {
                recoverFrom(errno); // out of descriptors or memory, else the peer gave up meanwhile
                continue;
            }
            // A peer that fails the check is closed on before anything is read, and not reported.
            const std::optional<IpcPeer> peer = peerOf(accepted.get());
            if (!peer || !requirement_.admits(*peer, ::geteuid())) {
                continue;
            }
            const auto connection =
                IpcConnection::make(std::make_unique<SocketChannel>(std::move(accepted)), peer->pid);
            if (!delegate_->shouldAcceptNewConnection(connection)) {
                connection->invalidate();
            }
        }
        socket_.reset(); // connections still waiting are refused rather than left hanging
    }

    // After a wake-up: false once invalidated; else the socket `reclaimName` bound, if any, takes the
    // place of the one whose file went.
    bool handleWake() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_.get(), &count, sizeof count);
        std::lock_guard lock(mutex_);
        if (invalidated_) {
            return false;
        }
        if (replacement_) {
            socket_ = std::move(replacement_);
        }
        return true;
    }

    // Out of descriptors, the connection stays waiting and the socket stays ready: the spare
    // descriptor makes room to take that connection and close it, so its peer hears at once. Out of
    // descriptors or memory, a short pause keeps the loop from spinning until there are some again.
    void recoverFrom(int error) {
        const bool noDescriptors = error == EMFILE || error == ENFILE;
        if (noDescriptors) {
            spare_.reset();
            FileDescriptor(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            spare_ = spareDescriptor();
        }
        if (noDescriptors || error == ENOBUFS || error == ENOMEM) {
            pollfd woken{wake_.get(), POLLIN, 0};
            ::poll(&woken, 1, recoveryPauseMilliseconds);
        }
    }

    static constexpr int recoveryPauseMilliseconds = 100;

    FileDescriptor socket_;
    FileIdentity file_;
    FileDescriptor lock_;
    const std::string path_;
    const IpcPeerRequirement requirement_;
    const std::shared_ptr<IpcListenerDelegate> delegate_;
    FileDescriptor wake_;  // written on invalidation and when a replacement socket waits
    FileDescriptor spare_; // given up for a moment when descriptors run out
    std::mutex mutex_;     // guards what follows, `file_` and `lock_`
    bool resumed_ = false;
    bool invalidated_ = false;
    FileDescriptor replacement_;
    std::thread acceptor_;
};

// From the values of $XDG_RUNTIME_DIR and $TMPDIR (null when unset); one that is not absolute is ignored.
UnixSocketIpc::Folders foldersFrom(const char* runtime, const char* temporary) {
    UnixSocketIpc::Folders folders;
    if (runtime != nullptr && runtime[0] == '/') {
        folders.runtimeDirectory = runtime;
    }
    if (temporary != nullptr && temporary[0] == '/') {
        folders.temporaryDirectory = temporary;
    }
    return folders;
}

// The environment the process was started with, its "NAME=value" entries each ended by a NUL; nothing
// when it cannot be read (not ours, or gone).
std::optional<std::string> startEnvironmentOf(std::int32_t pid) {
    // Whether it may be read is decided when it is opened.
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!file.is_open()) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The variable's value in such an environment; null when it is not there.
const char* variableIn(const std::string& environment, std::string_view name) {
    for (std::size_t start = 0; start < environment.size();) {
        const std::string_view entry(environment.c_str() + start); // up to its NUL
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return entry.data() + name.size() + 1;
        }
        start += entry.size() + 1;
    }
    return nullptr;
}

struct SocketFolder {
    std::string path;
    bool isFallback = false; // the private folder under the temporary folder, made when it is used
};

// The runtime folder only when it is private to this user (another's, or one open to others, could let
// them stand in for a listener); else the private folder under the temporary folder. Nothing is made.
SocketFolder socketFolder(const UnixSocketIpc::Folders& folders) {
    if (folders.runtimeDirectory && folders.runtimeDirectory->starts_with('/') &&
        !PosixFileSystem::checkPrivateDirectory(*folders.runtimeDirectory)) {
        return {*folders.runtimeDirectory};
    }
    return {folders.temporaryDirectory + privateFolderPrefix + std::to_string(::geteuid()), true};
}

// Both paths name one existing folder, however each is spelt.
bool sameFolder(const std::string& one, const std::string& other) {
    const std::optional<FileIdentity> first = FileIdentity::at(one);
    return first && first == FileIdentity::at(other);
}

} // namespace

UnixSocketIpc::Folders UnixSocketIpc::Folders::fromEnvironment() {
    return foldersFrom(std::getenv(runtimeVariable), std::getenv(temporaryVariable));
}

UnixSocketIpc::UnixSocketIpc(Folders folders) : folders_(std::move(folders)) {}

bool UnixSocketIpc::sharesFolderWith(std::int32_t pid) const {
    const std::optional<std::string> environment = startEnvironmentOf(pid);
    if (!environment) {
        return false;
    }
    const Folders theirs =
        foldersFrom(variableIn(*environment, runtimeVariable), variableIn(*environment, temporaryVariable));
    return sameFolder(socketFolder(folders_).path, socketFolder(theirs).path);
}

void UnixSocketIpc::removeAbandonedName(const std::string& serviceName) const {
    const SocketPath location = socketPath(serviceName);
    if (location.failure || !socketFileAt(location.path)) {
        return;
    }
    // A listener that starts meanwhile binds only once the lock is free again.
    const auto lock = lockName(location.path);
    if (std::holds_alternative<FileDescriptor>(lock)) {
        removeRefusingSocket(location.path, *addressOf(location.path));
    }
}

UnixSocketIpc::SocketPath UnixSocketIpc::socketPath(const std::string& serviceName) const {
    if (serviceName.empty() || serviceName == "." || serviceName == ".." ||
        serviceName.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return {"", badName};
    }
    const SocketFolder chosen = socketFolder(folders_);
    std::string folder = chosen.path;
    if (chosen.isFallback) {
        PosixFileSystem files;
        if (const auto error = files.ensurePrivateDirectory(folder)) {
            return {folder + "/" + serviceName, folder + ": " + error->description};
        }
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string path = folder + "/" + serviceName;
    if (!addressOf(path + lockSuffix)) {
        return {path, std::string(pathTooLong)};
    }
    return {path, std::nullopt};
}

std::variant<std::unique_ptr<IpcListener>, IpcListenError>
UnixSocketIpc::listen(const std::string& serviceName, IpcPeerRequirement requirement,
                      std::shared_ptr<IpcListenerDelegate> delegate) {
    using Kind = IpcListenError::Kind;
    const SocketPath location = socketPath(serviceName);
    if (location.failure) {
        return IpcListenError{Kind::failed, *location.failure};
    }
    const std::string& path = location.path;

    auto lock = lockName(path);
    if (auto* failure = std::get_if<IpcListenError>(&lock)) {
        return std::move(*failure);
    }
    auto bound = bindListening(path);
    if (auto* failure = std::get_if<IpcListenError>(&bound)) {
        return std::move(*failure);
    }
    return std::make_unique<SocketListener>(std::move(std::get<BoundSocket>(bound)),
                                            std::move(std::get<FileDescriptor>(lock)), path,
                                            std::move(requirement), std::move(delegate));
}

std::variant<std::shared_ptr<IpcConnection>, IpcConnectError>
UnixSocketIpc::connect(const std::string& serviceName, const IpcPeerRequirement& requirement,
                       double helloTimeout) {
    using Kind = IpcConnectError::Kind;
    const SocketPath location = socketPath(serviceName);
    if (location.failure) {
        return IpcConnectError{Kind::failed, *location.failure};
    }
    FileDescriptor socket = newSocket();
    if (!socket) {
        return IpcConnectError{Kind::failed, systemError(errno)};
    }
    const std::optional<FileIdentity> reachedFile = socketFileAt(location.path);
    const int error = connectTo(socket.get(), *addressOf(location.path));
    if (error == ENOENT || error == ECONNREFUSED) {
        return IpcConnectError{Kind::noService, location.path + ": " + systemError(error)};
    }
    if (error != 0) {
        return IpcConnectError{Kind::failed, location.path + ": " + systemError(error)};
    }
    const std::optional<IpcPeer> peer = peerOf(socket.get());
    if (!peer) {
        return IpcConnectError{Kind::rejected, std::string(IpcConnectError::listenerRejected)};
    }
    if (auto refusal = IpcConnectError::refusing(requirement, *peer, ::geteuid())) {
        // A listener that ends as it is reached (a host retiring) leaves no program to check.
        if (refusal->kind == Kind::rejected && hasEnded(peer->pid)) {
            return IpcConnectError{Kind::noService, location.path + ": " + listenerEnded};
        }
        return std::move(*refusal);
    }
    auto connection = IpcConnection::make(std::make_unique<SocketChannel>(std::move(socket)), peer->pid);
    if (!connection->awaitHello(helloTimeout)) {
        // A listener that gives its name up as it is reached (a host retiring) closes on the connections
        // still waiting: that is no service, not a refusal.
        if (socketFileAt(location.path) != reachedFile || hasEnded(peer->pid)) {
            return IpcConnectError{Kind::noService, location.path + ": " + nameGivenUp};
        }
        return IpcConnectError{Kind::rejected, std::string(IpcConnectError::closedBeforeHello)};
    }
    return connection;
}

} // namespace kestrio::Platform
