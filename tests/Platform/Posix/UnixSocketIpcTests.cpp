// Real Unix-domain sockets in one process: the test program is both ends, so its own executable is
// what the requirements name.

#include "Platform/IpcFrame.h"
#include "Platform/Posix/FileDescriptor.h"
#include "Platform/Posix/UnixSocketIpc.h"
#include "Support/AnotherUser.h"
#include "Support/FileModes.h"
#include "Support/IpcPeers.h"
#include "Support/ProcessState.h"
#include "Support/RawClient.h"
#include "Support/ScopedVariable.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThreadLimit.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace kestrio::Platform {
namespace {

using TestSupport::AcceptingDelegate;
using TestSupport::EchoObject;
using TestSupport::Notes;
using TestSupport::RawClient;
using TestSupport::TemporaryFolder;

const std::string service = "K7QWZ2RV9D.test.service";

std::string ownExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

IpcPeerRequirement ourselves() {
    return {{ownExecutable()}};
}

// A listener on sockets in a runtime folder of its own, exporting an echo object. It ends every
// connection it accepted before it goes, so no handler runs on a host that has gone: the listener goes
// first, since only its end waits for a connection being accepted at that moment.
struct SocketHost {
    TemporaryFolder runtime;
    UnixSocketIpc ipc{{runtime.path(), "/tmp"}};
    std::shared_ptr<EchoObject> echo = std::make_shared<EchoObject>();
    Notes invalidations;
    std::mutex acceptedMutex;
    std::vector<std::shared_ptr<IpcConnection>> accepted;
    std::shared_ptr<AcceptingDelegate> delegate =
        std::make_shared<AcceptingDelegate>([this](const std::shared_ptr<IpcConnection>& connection) {
            connection->setExportedObject(TestSupport::echoInterface(), echo);
            connection->setInvalidationHandler([this] { invalidations.add("invalidated"); });
            std::lock_guard lock(acceptedMutex);
            accepted.push_back(connection);
        });
    std::unique_ptr<IpcListener> listener;

    explicit SocketHost(IpcPeerRequirement callers = ourselves()) {
        auto listening = ipc.listen(service, std::move(callers), delegate);
        listener = std::move(std::get<std::unique_ptr<IpcListener>>(listening));
        listener->resume();
    }

    ~SocketHost() {
        listener.reset();
        std::lock_guard lock(acceptedMutex);
        for (const auto& connection : accepted) {
            connection->invalidate();
        }
        EXPECT_TRUE(invalidations.waitFor(accepted.size()));
    }

    std::string socketPath() const { return runtime / service; }

    std::shared_ptr<IpcConnection> connect() {
        auto connection = std::get<std::shared_ptr<IpcConnection>>(ipc.connect(service, ourselves(), 5));
        connection->resume();
        return connection;
    }
};

std::string frameHeader(std::uint32_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}

TEST(UnixSocketIpc, TheSocketLivesInTheRuntimeFolderOrInAPrivateFolderOfTheUsersOwn) {
    TemporaryFolder folder;
    const UnixSocketIpc inRuntime({folder.path(), "/unused"});
    EXPECT_EQ(inRuntime.socketPath(service).path, folder / service);
    EXPECT_FALSE(inRuntime.socketPath(service).failure);

    const UnixSocketIpc fallback({std::nullopt, folder.path()});
    const std::string privateFolder = folder / ("kestrio-" + std::to_string(::geteuid()));
    EXPECT_EQ(fallback.socketPath(service).path, privateFolder + "/" + service);
    EXPECT_FALSE(fallback.socketPath(service).failure);
    EXPECT_EQ(TestSupport::modeOf(privateFolder), 0700u);

    // The private folder may not be a link, nor open to others.
    TemporaryFolder other;
    const std::string linked = other / ("kestrio-" + std::to_string(::geteuid()));
    std::filesystem::create_directory_symlink(folder.path(), linked);
    EXPECT_TRUE(UnixSocketIpc({std::nullopt, other.path()}).socketPath(service).failure);
    std::filesystem::permissions(privateFolder, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(fallback.socketPath(service).failure);

    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0b", 3), std::string(200, 'x')}) {
        EXPECT_TRUE(inRuntime.socketPath(name).failure) << name;
    }
}

TEST(UnixSocketIpc, ARuntimeFolderThatIsNotPrivateGivesWayToThePrivateFolder) {
    TemporaryFolder folder;
    const std::string privateFolder = folder / ("kestrio-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(folder / "private");
    std::filesystem::permissions(folder / "private", std::filesystem::perms::owner_all);
    std::filesystem::create_directory_symlink(folder / "private", folder / "link");
    for (const auto& [name, mode] : {std::pair{"open", 0777}, std::pair{"readable", 0755}}) {
        std::filesystem::create_directory(folder / name);
        std::filesystem::permissions(folder / name, static_cast<std::filesystem::perms>(mode));
    }
    // Which folder each runtime folder leaves the socket in: the private one unless it is private
    // itself, taken as written (the system follows a link written "link/", "link/." or "link/..").
    std::vector<std::pair<std::string, std::string>> cases = {
        {"private/", folder / "private"}, {"private/.", folder / "private"}, {"open", privateFolder},
        {"readable", privateFolder},      {"link", privateFolder},           {"link/", privateFolder},
        {"link/.", privateFolder},        {"link/./", privateFolder},        {"link/..", privateFolder},
        {"missing", privateFolder}};
    if (::geteuid() == 0) {
        std::filesystem::create_directory(folder / "another's");
        std::filesystem::permissions(folder / "another's", std::filesystem::perms::owner_all);
        ASSERT_EQ(::chown((folder / "another's").c_str(), 65534, 65534), 0);
        cases.emplace_back("another's", privateFolder);
    }
    for (const auto& [runtime, used] : cases) {
        SCOPED_TRACE(runtime);
        const UnixSocketIpc::SocketPath location =
            UnixSocketIpc({folder / runtime, folder.path()}).socketPath(service);
        EXPECT_FALSE(location.failure);
        const std::filesystem::path socket(location.path);
        EXPECT_EQ(socket.filename(), service);
        EXPECT_TRUE(std::filesystem::equivalent(socket.parent_path(), used)) << location.path;
    }
}

TEST(UnixSocketIpc, AProcessSharesTheFolderThatItsStartingEnvironmentNames) {
    TemporaryFolder folder;
    for (const char* name : {"run", "other", "open"}) {
        std::filesystem::create_directory(folder / name);
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
    }
    std::filesystem::permissions(folder / "open", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory_symlink(folder.path(), folder / "link");
    std::filesystem::create_directory_symlink(folder / "run", folder / "linkToRun");
    const UnixSocketIpc inRuntime({folder / "run", folder.path()});
    const UnixSocketIpc fallback({std::nullopt, folder.path()});
    ASSERT_FALSE(fallback.socketPath(service).failure); // makes the private folder

    struct Case {
        const char* name;
        const UnixSocketIpc& ipc;
        std::vector<std::string> environment;
        bool shares;
    };
    const std::vector<Case> cases = {
        {"the same runtime folder", inRuntime, {"XDG_RUNTIME_DIR=" + (folder / "run")}, true},
        {"the same one spelt otherwise", inRuntime, {"XDG_RUNTIME_DIR=" + (folder / "link/run/")}, true},
        {"another runtime folder", inRuntime, {"XDG_RUNTIME_DIR=" + (folder / "other")}, false},
        {"a link to it, even written with a slash after it, gives way to the private folder",
         inRuntime,
         {"XDG_RUNTIME_DIR=" + (folder / "linkToRun/"), "TMPDIR=" + folder.path()},
         false},
        {"none: the private folder", inRuntime, {"TMPDIR=" + folder.path()}, false},
        {"a name that only ends like it", inRuntime, {"MY_XDG_RUNTIME_DIR=" + (folder / "run")}, false},
        {"both in the private folder", fallback, {"TMPDIR=" + folder.path()}, true},
        {"one open to others gives way to the private folder",
         fallback,
         {"XDG_RUNTIME_DIR=" + (folder / "open"), "TMPDIR=" + folder.path()},
         true},
        {"the private folder of another temporary folder", fallback, {"TMPDIR=/tmp"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TestSupport::SpawnedProgram process("/bin/cat", test.environment,
                                            TestSupport::SpawnedProgram::Streams::piped);
        // Once it echoes a line it runs the program, whose environment the system then shows.
        ASSERT_TRUE(process.started() && process.write("ready\n"));
        ASSERT_EQ(process.readLine(), "ready");
        EXPECT_EQ(test.ipc.sharesFolderWith(process.pid()), test.shares);
    }

    // A process that has gone tells nothing.
    pid_t gone = -1;
    {
        TestSupport::SpawnedProgram process("/bin/cat", {"XDG_RUNTIME_DIR=" + (folder / "run")},
                                            TestSupport::SpawnedProgram::Streams::piped);
        gone = process.pid();
    }
    EXPECT_FALSE(inRuntime.sharesFolderWith(gone));
}

TEST(UnixSocketIpc, CallsTravelOverTheSocketAndTheSocketIsPrivate) {
    SocketHost host;
    EXPECT_EQ(TestSupport::modeOf(host.socketPath()) & 077, 0u);
    const auto connection = host.connect();
    Notes answers;
    const auto proxy = connection->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
    ASSERT_TRUE(proxy);
    const std::string large(3 << 20, 'x'); // beyond any socket buffer, in both directions
    proxy->call("echo:withReply:", {large},
                [&](Json::Value value) { answers.add(value.get<std::string>()); });
    proxy->call("echo:withReply:", {"ü/\"\n"},
                [&](Json::Value value) { answers.add(value.get<std::string>()); });
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_EQ(answers.all(), (std::vector<std::string>{large, "ü/\"\n"}));
}

TEST(UnixSocketIpc, OneListenerServesANameAndAStaleSocketIsReplaced) {
    auto host = std::make_unique<SocketHost>();
    const std::string runtime = host->runtime.path();
    UnixSocketIpc ipc({runtime, "/tmp"});
    const auto second = ipc.listen(service, ourselves(), host->delegate);
    ASSERT_TRUE(std::holds_alternative<IpcListenError>(second));
    EXPECT_EQ(std::get<IpcListenError>(second).kind, IpcListenError::Kind::alreadyServed);

    // A socket file nobody listens on any more: a connection to it is refused, so it is replaced.
    host->listener->invalidate();
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", host->socketPath().c_str());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    const auto refused = ipc.connect(service, ourselves(), 5);
    ASSERT_TRUE(std::holds_alternative<IpcConnectError>(refused));
    EXPECT_EQ(std::get<IpcConnectError>(refused).kind, IpcConnectError::Kind::noService);
    auto replaced = ipc.listen(service, ourselves(), host->delegate);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<IpcListener>>(replaced));
    std::get<std::unique_ptr<IpcListener>>(replaced)->resume();
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<IpcConnection>>(ipc.connect(service, ourselves(), 5)));
    std::get<std::unique_ptr<IpcListener>>(replaced)->invalidate();
    EXPECT_FALSE(std::filesystem::exists(host->socketPath()));

    // Anything but a socket at the path is left alone.
    host->runtime.write(service, "a file");
    const auto blocked = ipc.listen(service, ourselves(), host->delegate);
    ASSERT_TRUE(std::holds_alternative<IpcListenError>(blocked));
    EXPECT_EQ(std::get<IpcListenError>(blocked).kind, IpcListenError::Kind::failed);
    EXPECT_TRUE(std::filesystem::is_regular_file(host->socketPath()));
}

TEST(UnixSocketIpc, AForeignProgramIsClosedOnBeforeAnythingIsRead) {
    // The listener takes only another program: this one is refused, its delegate never asked.
    SocketHost host({{"/usr/bin/true"}});
    const auto outcome = host.ipc.connect(service, ourselves(), 5);
    ASSERT_TRUE(std::holds_alternative<IpcConnectError>(outcome));
    EXPECT_EQ(std::get<IpcConnectError>(outcome).kind, IpcConnectError::Kind::rejected);
    RawClient raw(host.socketPath());
    raw.sendHello();
    EXPECT_EQ(raw.readToEnd(), "");
    EXPECT_TRUE(raw.ended());
    EXPECT_TRUE(host.delegate->asked.all().empty());
    EXPECT_TRUE(host.invalidations.all().empty());

    // And a client that requires another program of the listener refuses it.
    SocketHost open;
    const auto refusing = open.ipc.connect(service, {{"/usr/bin/true"}}, 5);
    ASSERT_TRUE(std::holds_alternative<IpcConnectError>(refusing));
    EXPECT_EQ(std::get<IpcConnectError>(refusing).kind, IpcConnectError::Kind::rejected);
}

TEST(UnixSocketIpc, AListenerThatGivesItsNameUpAsItIsReachedIsNoServiceNotARefusal) {
    for (const bool givesNameUp : {true, false}) {
        SCOPED_TRACE(givesNameUp ? "gives its name up" : "refuses");
        TemporaryFolder runtime;
        UnixSocketIpc ipc({runtime.path(), "/tmp"});
        const auto delegate = std::make_shared<TestSupport::RefusingDelegate>(givesNameUp);
        auto listener = std::get<std::unique_ptr<IpcListener>>(ipc.listen(service, ourselves(), delegate));
        delegate->setListener(listener.get());
        listener->resume();
        const auto outcome = ipc.connect(service, ourselves(), 5);
        ASSERT_TRUE(std::holds_alternative<IpcConnectError>(outcome));
        EXPECT_EQ(std::get<IpcConnectError>(outcome).kind,
                  givesNameUp ? IpcConnectError::Kind::noService : IpcConnectError::Kind::rejected);
    }
}

TEST(UnixSocketIpc, AnotherUsersProcessIsClosedOnEvenRunningOurProgram) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run a process as another user here";
    }
    // The host's folder lies in the test's temporary folder, which may be closed to the other user.
    const TemporaryFolder closed;
    const TestSupport::AnotherUser::Ids otherUser = TestSupport::AnotherUser::ids();
    for (const std::string& temporary : {std::filesystem::temp_directory_path().string(), closed.path()}) {
        SCOPED_TRACE(temporary);
        const TestSupport::ScopedVariable tmpdir("TMPDIR", temporary);
        SocketHost host;
        // The other user may use the socket and its folder, so that the check is what refuses it; it
        // starts inside that folder, as the folders above it may be closed to it.
        std::filesystem::permissions(host.runtime.path(), std::filesystem::perms::owner_all |
                                                              std::filesystem::perms::group_exec |
                                                              std::filesystem::perms::others_exec);
        std::filesystem::permissions(host.socketPath(), std::filesystem::perms::all);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(host.runtime.path().c_str()) != 0 || !TestSupport::AnotherUser::become(otherUser)) {
                ::_exit(3);
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", service.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::_exit(2);
            }
            char byte = 0;
            ::_exit(::recv(fd, &byte, 1, 0) == 0 ? 0 : 1); // closed on without a hello
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(host.delegate->asked.all().empty());
    }
}

TEST(UnixSocketIpc, AnUnusableStreamEndsTheConnection) {
    struct Case {
        const char* name;
        bool helloFirst;
        std::string bytes;
    };
    const Json::Value call = {
        {"type", "call"}, {"id", 1}, {"selector", "echo:withReply:"}, {"arguments", {1}}};
    const std::vector<Case> cases = {
        {"a zero length", true, frameHeader(0)},
        {"a length above the largest payload", true, frameHeader(IpcFrame::maxPayloadBytes + 1)},
        {"bytes that are not JSON", true, frameHeader(3) + "{x}"},
        {"JSON that is not an object", true, frameHeader(3) + "[1]"},
        {"a message of no known type", true, *IpcFrame::encode({{"type", "shout"}})},
        {"a second hello", true,
         *IpcFrame::encode({{"type", "hello"}, {"interfaces", Json::Value::array()}})},
        {"a call before the hello", false, *IpcFrame::encode(call)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SocketHost host;
        RawClient raw(host.socketPath());
        if (test.helloFirst) {
            raw.sendHello();
        }
        raw.send(test.bytes);
        raw.sendMessage(call); // never answered: the stream is unusable before it
        ASSERT_TRUE(host.invalidations.waitFor(1));
        const std::string answered = raw.readToEnd();
        EXPECT_TRUE(raw.ended());
        EXPECT_EQ(answered.find("reply"), std::string::npos);
        EXPECT_TRUE(host.echo->received.all().empty());
    }
}

TEST(UnixSocketIpc, APeerClosingInTheMiddleOfAReplyEndsOnlyItsConnection) {
    SocketHost host;
    const auto survivor = host.connect();
    {
        RawClient raw(host.socketPath());
        raw.sendHello();
        raw.sendMessage({{"type", "call"},
                         {"id", 1},
                         {"selector", "echo:withReply:"},
                         {"arguments", {std::string(8 << 20, 'y')}}});
        raw.readSome(64 * 1024); // some of the hello and of the reply, then gone
    }
    ASSERT_TRUE(host.invalidations.waitFor(1));
    Notes answers;
    survivor->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); })
        ->call("echo:withReply:", {"still here"},
               [&](Json::Value value) { answers.add(value.get<std::string>()); });
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_EQ(answers.all(), std::vector<std::string>{"still here"});
    EXPECT_EQ(host.invalidations.all().size(), 1u);
}

TEST(UnixSocketIpc, APeerThatStopsReadingIsReadNoFurtherTillItCatchesUpAndHoldsUpOnlyItsOwnConnection) {
    SocketHost host;
    RawClient stalled(host.socketPath());
    stalled.sendHello();
    // Answers of far more than the queue's bound: the host stops taking the calls while their answers
    // wait, rather than giving the connection up. The sender is blocked meanwhile.
    constexpr int calls = 20;
    const std::string large(4 << 20, 'z');
    ASSERT_GT(calls * large.size(), IpcConnection::maxOutgoingBytes);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int id = 1; id <= calls; ++id) {
            stalled.sendMessage(
                {{"type", "call"}, {"id", id}, {"selector", "echo:withReply:"}, {"arguments", {large}}});
        }
        sent = true;
    });
    // The peer reads nothing until everything is sent, the connection is given up, or the host has
    // stopped taking calls: the sending has stayed blocked for a while.
    int blocked = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sent && host.invalidations.all().empty() && blocked < 30 &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocked = stalled.writable() ? 0 : blocked + 1;
    }

    const auto other = host.connect();
    Notes answers;
    const auto proxy = other->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
    for (int index = 0; index < 20; ++index) {
        proxy->call("echo:withReply:", {index}, [&](Json::Value value) { answers.add(value.dump()); });
    }
    EXPECT_TRUE(answers.waitFor(20));

    // Once the peer reads again, every answer comes, in order.
    std::vector<Json::Value> replies;
    for (int frame = 0; frame <= calls; ++frame) {
        std::optional<Json::Value> message = stalled.receiveMessage();
        if (!message) {
            stalled.hangUp(); // so that the sender is not left waiting
            break;
        }
        replies.push_back(std::move(*message));
    }
    sender.join();
    ASSERT_EQ(replies.size(), calls + 1u);
    EXPECT_EQ(replies[0]["type"], "hello");
    for (int id = 1; id <= calls; ++id) {
        EXPECT_EQ(replies[id]["id"], id);
        EXPECT_TRUE(replies[id]["value"] == large);
    }
    EXPECT_TRUE(host.invalidations.all().empty());
}

TEST(UnixSocketIpc, APeerThatNeverReadsIsGivenUpOnceItsAnswersWaitBeyondTheBound) {
    SocketHost host;
    host.echo->holdReplies = true;
    RawClient stalled(host.socketPath());
    stalled.sendHello();
    // Calls answered later, all at once: nothing waited while they were read.
    const std::string large(4 << 20, 'z');
    constexpr int calls = 20;
    for (int id = 1; id <= calls; ++id) {
        stalled.sendMessage(
            {{"type", "call"}, {"id", id}, {"selector", "echo:withReply:"}, {"arguments", {large}}});
    }
    ASSERT_TRUE(host.echo->received.waitFor(calls));
    for (const IpcReply& reply : host.echo->takeHeld()) {
        reply(large);
    }
    ASSERT_TRUE(host.invalidations.waitFor(1));
    EXPECT_EQ(host.invalidations.all().size(), 1u);
}

// Answers that wait beyond the bound give their room back as the peer takes them, not once all that
// waited has gone: a peer that reads part of them has its next call taken while the rest still wait.
TEST(UnixSocketIpc, APeerThatReadsPartOfItsWaitingAnswersHasItsNextCallTaken) {
    SocketHost host;
    host.echo->holdReplies = true;
    RawClient client(host.socketPath());
    client.sendHello();
    // 24 MiB of answers made at once, while the peer reads nothing.
    const std::string answer(64 << 10, 'z');
    constexpr int calls = 384;
    for (int id = 1; id <= calls; ++id) {
        client.sendMessage(
            {{"type", "call"}, {"id", id}, {"selector", "echo:withReply:"}, {"arguments", {1}}});
    }
    ASSERT_TRUE(host.echo->received.waitFor(calls));
    for (const IpcReply& reply : host.echo->takeHeld()) {
        reply(answer);
    }
    // The peer reads the hello and 10 MiB of answers; the other 14 MiB stay unread.
    ASSERT_TRUE(client.receiveMessage());
    for (int id = 1; id <= 160; ++id) {
        ASSERT_TRUE(client.receiveMessage());
    }
    client.sendMessage(
        {{"type", "call"}, {"id", calls + 1}, {"selector", "echo:withReply:"}, {"arguments", {2}}});
    EXPECT_TRUE(host.echo->received.waitFor(calls + 1));
    EXPECT_TRUE(host.invalidations.all().empty());
    client.hangUp();
}

// The socket file at a path: its inode, or 0 when nothing stands there.
ino_t inodeAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A socket bound at the path, with nobody accepting; listening unless it is still being set up.
int boundSocketAt(const std::string& path, bool listening = true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(::listen(fd, 4), 0);
    }
    return fd;
}

TEST(UnixSocketIpc, AListenerTakesItsNameBackWhenItsSocketFileIsGoneAndRemovesOnlyItsOwn) {
    enum class Outcome { kept, reclaimed, leftToTheOther };
    struct Case {
        const char* name;
        // Does something to the listener's socket file; may leave a descriptor for the test to close.
        std::function<int(const std::string& path)> disturb;
        Outcome outcome;
    };
    // The lock another listener holds, taken as its folder was emptied (say, cleaned and made again).
    FileDescriptor othersLock;
    const auto emptyTheFolder = [&othersLock](const std::string& path, bool lockedByAnother) {
        ::unlink(path.c_str());
        ::unlink((path + ".lock").c_str());
        if (lockedByAnother) {
            othersLock = FileDescriptor(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            EXPECT_EQ(::flock(othersLock.get(), LOCK_EX | LOCK_NB), 0);
        }
    };
    const std::vector<Case> cases = {
        {"left alone", [](const std::string&) { return -1; }, Outcome::kept},
        {"removed", [](const std::string& path) { return ::unlink(path.c_str()), -1; }, Outcome::reclaimed},
        {"replaced by the socket of a listener that is gone",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::close(boundSocketAt(path));
             return -1;
         },
         Outcome::reclaimed},
        {"replaced by a file",
         [](const std::string& path) {
             ::unlink(path.c_str());
             std::ofstream(path) << "a file";
             return -1;
         },
         Outcome::leftToTheOther},
        {"replaced by another listener",
         [](const std::string& path) {
             ::unlink(path.c_str());
             return boundSocketAt(path);
         },
         Outcome::leftToTheOther},
        {"its folder emptied", [&](const std::string& path) { return emptyTheFolder(path, false), -1; },
         Outcome::reclaimed},
        // The other is not listening yet, so its socket refuses as a gone listener's would: only the
        // lock tells them apart.
        {"its folder emptied and the name taken under the new lock",
         [&](const std::string& path) {
             emptyTheFolder(path, true);
             return boundSocketAt(path, false);
         },
         Outcome::leftToTheOther},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Notes answers;
        SocketHost host;
        const auto survivor = host.connect();
        const ino_t bound = inodeAt(host.socketPath());
        const FileDescriptor other(test.disturb(host.socketPath()));
        const ino_t disturbed = inodeAt(host.socketPath());

        host.listener->reclaimName();
        if (test.outcome == Outcome::leftToTheOther) {
            EXPECT_EQ(inodeAt(host.socketPath()), disturbed);
        } else {
            if (test.outcome == Outcome::kept) {
                EXPECT_EQ(inodeAt(host.socketPath()), bound);
            }
            EXPECT_TRUE(std::holds_alternative<std::shared_ptr<IpcConnection>>(
                host.ipc.connect(service, ourselves(), 5)));
        }
        survivor->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); })
            ->call("echo:withReply:", {"still here"},
                   [&](Json::Value value) { answers.add(value.get<std::string>()); });
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_EQ(answers.all(), std::vector<std::string>{"still here"});

        // On invalidation only the listener's own socket file goes.
        const ino_t before = inodeAt(host.socketPath());
        host.listener->invalidate();
        EXPECT_EQ(inodeAt(host.socketPath()), test.outcome == Outcome::leftToTheOther ? before : 0);
    }
}

// What a listener stopped by a signal leaves under its name is cleared, and nothing else: not a live
// listener's socket, not another kind of file, and nothing is made where nothing was.
TEST(UnixSocketIpc, AnAbandonedNameIsClearedAndNothingElse) {
    struct Case {
        const char* name;
        // Leaves something at the socket's path; may return a listener to keep for the check.
        std::function<std::unique_ptr<IpcListener>(UnixSocketIpc& ipc, const std::string& path)> leave;
        bool kept;
    };
    const auto delegate = std::make_shared<AcceptingDelegate>([](const std::shared_ptr<IpcConnection>&) {});
    const std::vector<Case> cases = {
        {"the socket of a listener that is gone",
         [](UnixSocketIpc&, const std::string& path) {
             ::close(boundSocketAt(path));
             return nullptr;
         },
         false},
        {"a live listener's socket",
         [&](UnixSocketIpc& ipc, const std::string&) {
             auto listening = ipc.listen(service, ourselves(), delegate);
             auto listener = std::move(std::get<std::unique_ptr<IpcListener>>(listening));
             listener->resume();
             return listener;
         },
         true},
        {"a file",
         [](UnixSocketIpc&, const std::string& path) {
             std::ofstream(path) << "a file";
             return nullptr;
         },
         true},
        {"nothing", [](UnixSocketIpc&, const std::string&) { return nullptr; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryFolder runtime;
        UnixSocketIpc ipc({runtime.path(), "/tmp"});
        const std::string path = runtime / service;
        const std::unique_ptr<IpcListener> listener = test.leave(ipc, path);
        const ino_t left = inodeAt(path);

        ipc.removeAbandonedName(service);
        EXPECT_EQ(inodeAt(path), test.kept ? left : 0);
        if (left == 0) {
            EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
        }
        if (listener) {
            EXPECT_TRUE(
                std::holds_alternative<std::shared_ptr<IpcConnection>>(ipc.connect(service, ourselves(), 5)));
            listener->invalidate();
        }
    }
}

// The descriptor limit of this process, lowered so that no descriptor is left, and raised again. What
// goes wrong meanwhile is kept for a check once the descriptors are back: a failed expectation's report
// needs descriptors of its own under the sanitizers.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        }
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        lowered_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) {
            fillers_.emplace_back(fd);
        }
        fillError_ = errno;
    }
    ~DescriptorsUsedUp() { giveBack(); }

    void giveBack() {
        fillers_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

    // After `giveBack`: whether every descriptor had been used up.
    void expectUsedUp() const {
        EXPECT_TRUE(lowered_) << "the limit was not lowered";
        EXPECT_EQ(fillError_, EMFILE) << std::strerror(fillError_);
    }

private:
    rlimit saved_{};
    bool lowered_ = false;
    int fillError_ = 0;
    std::vector<FileDescriptor> fillers_;
};

TEST(UnixSocketIpc, OutOfDescriptorsAWaitingClientIsClosedOnAtOnceAndLaterOnesAreServed) {
    SocketHost host;
    // While the descriptors are out, no thread may run code the undefined-behaviour checker has not
    // looked at before: its first look at an object of a type (a thread's start among them) tests memory
    // through a pipe, which takes descriptors, and reports a fault when it cannot have one. So no thread
    // of a connection runs then: one client is accepted and let go first (what may be left of the
    // accepting thread's pass looks only at types it has looked at already), and every thread of its
    // connection, each end's reader and writer, ends before the descriptors run out. The threads there
    // were before it stay: the accepting one, which `resume` started, and any that another test left
    // asleep when the whole program runs in one process.
    const std::set<pid_t> hostThreads = TestSupport::threadsOf(::getpid());
    const auto earlier = host.connect();
    earlier->invalidate();
    ASSERT_TRUE(TestSupport::waitsFor("the earlier connection's threads to end", [&] {
        return std::ranges::includes(hostThreads, TestSupport::threadsOf(::getpid()));
    }));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", host.socketPath().c_str());
    // Made while there are descriptors: connecting takes none.
    const FileDescriptor waiting(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const timeval limit{10, 0};
    ::setsockopt(waiting.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int connected = -1;
    int connectError = 0;
    ssize_t received = -1;
    int receiveError = 0;
    {
        DescriptorsUsedUp usedUp;
        connected = ::connect(waiting.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        connectError = errno;
        if (connected == 0) {
            char byte = 0;
            received = ::recv(waiting.get(), &byte, 1, 0);
            receiveError = errno;
        }
        usedUp.giveBack();
        usedUp.expectUsedUp();
    }
    ASSERT_EQ(connected, 0) << std::strerror(connectError);
    EXPECT_EQ(received, 0) << "closed on, not left waiting: " << std::strerror(receiveError);
    EXPECT_EQ(host.delegate->asked.all().size(), 1u) << "the waiting client was offered to the delegate";
    const auto later = host.connect();
    EXPECT_EQ(host.delegate->asked.all().size(), 2u);
}

TEST(UnixSocketIpc, AConnectionThatCannotHaveItsThreadsIsEndedAndTheOthersGoOn) {
    const std::optional<std::string> notRun = TestSupport::ThreadLimit::runInChild([] {
        Notes answers;
        SocketHost host;
        const auto survivor = host.connect();
        const auto proxy =
            survivor->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(0, true));
        const auto refused = host.ipc.connect(service, ourselves(), 5);
        ASSERT_TRUE(std::holds_alternative<IpcConnectError>(refused));
        EXPECT_EQ(std::get<IpcConnectError>(refused).kind, IpcConnectError::Kind::rejected);
        ASSERT_TRUE(host.invalidations.waitFor(1));
        proxy->call("echo:withReply:", {"still here"},
                    [&](Json::Value value) { answers.add(value.get<std::string>()); });
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_EQ(answers.all(), std::vector<std::string>{"still here"});

        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(0, false));
        const auto later = host.connect();
        later->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); })
            ->call("echo:withReply:", {"later"},
                   [&](Json::Value value) { answers.add(value.get<std::string>()); });
        ASSERT_TRUE(answers.waitFor(2));
        EXPECT_EQ(answers.all().back(), "later");
    });
    if (notRun) {
        GTEST_SKIP() << *notRun;
    }
}

} // namespace
} // namespace kestrio::Platform
