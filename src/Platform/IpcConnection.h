#pragma once

#include "Platform/IpcChannel.h"
#include "Platform/IpcFrame.h"
#include "Json/Json.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrio::Platform {

enum class IpcMessageKind {
    call,   // answered exactly once
    oneway, // never answered
};

// An interface one side of a connection offers the other: its name and its selectors.
struct IpcInterface {
    std::string name;
    std::map<std::string, IpcMessageKind, std::less<>> selectors;
};

// The answer to one call. Call it once, from any thread, whenever the answer is ready; an answer to a
// connection that has ended goes nowhere. Dropping every copy unanswered answers the caller with an
// error, so a call is never left waiting.
using IpcReply = std::function<void(Json::Value value)>;

// The object behind an exported interface.
class IpcExportedObject {
public:
    virtual ~IpcExportedObject() = default;

    // One message of the interface, on the thread reading the connection, with the connection current
    // (`IpcConnection::current`). `reply` is empty for a one-way message. False when the arguments do
    // not fit the selector: the caller is answered with an error, and `reply` must not be called. The
    // arguments are the object's own: a long text among them can be taken over rather than copied.
    virtual bool receive(std::string_view selector, Json::Value arguments, IpcReply reply) = 0;
};

class IpcConnection;

// Sends the messages of the peer's exported interface. Holds its connection weakly: once the
// connection has gone, every message fails.
class IpcRemoteProxy {
public:
    using ErrorHandler = std::function<void(const std::string& description)>;

    IpcRemoteProxy(std::weak_ptr<IpcConnection> connection, ErrorHandler onError)
        : connection_(std::move(connection)), onError_(std::move(onError)) {}

    // `reply` runs on the thread reading the connection, with the answer: while it waits, nothing more
    // is read. When the call fails instead (the connection is gone, ends or is interrupted before the
    // answer, or the peer refused the call) the error handler runs once for it, and `reply` never does.
    void call(std::string_view selector, Json::Value arguments, IpcReply reply) const;
    // A one-way message; the error handler runs when it cannot be sent.
    void send(std::string_view selector, Json::Value arguments) const;

private:
    std::weak_ptr<IpcConnection> connection_;
    ErrorHandler onError_;
};

// One connection to a peer process that passed the transport's check, over a channel of frames
// (IpcFrame). Each side opens with a hello naming the interfaces it exports; nothing else is read
// before the peer's hello, and nothing is dispatched before `resume`.
//
// Life: configured (exported object, handlers), then resumed, then invalidated exactly once: by
// `invalidate`, the end of the stream, a failure to read or write, or a malformed frame. A resumed
// connection keeps itself alive until then. On invalidation every call still waiting for its answer
// fails through its proxy's error handler, then the invalidation handler runs, then the connection
// lets go of the exported object; all on the thread reading the connection (on the caller's thread
// when the connection was never resumed). A dispatch still running on the other reader thread holds
// the object until it returns, so the object may go there, after the invalidation handler.
//
// Threads: one thread at a time, a reader thread of the connection, receives and dispatches, in the
// order the frames came. A dispatch may pass that on to the connection's other reader thread
// (`continueReadingElsewhere`); a resumed connection has at most two. Answers and messages
// may be sent from any thread. Frames go out in the order they are sent, through the connection's own
// outgoing queue: a send never waits for the peer, and a peer that stops reading holds up nothing but
// its own connection.
//
// Back-pressure: while more than `backlogBytes` wait to be sent, no received call is dispatched (so the
// connection is not read meanwhile) and `awaitOutgoingRoom` waits: answers are not made faster than
// the peer takes them. A side that only receives answers never pauses for its peer (only a reply that
// waits for something else holds its reading up), so two peers cannot hold each other up. Beyond that, a
// frame sent while more than `maxOutgoingBytes` already wait invalidates the connection: a guard against a
// peer that sends calls and never reads.
class IpcConnection : public std::enable_shared_from_this<IpcConnection> {
public:
    using Handler = std::function<void()>;

    static constexpr std::size_t backlogBytes = 16u << 20;
    static constexpr std::size_t maxOutgoingBytes = 64u << 20;
    static constexpr std::string_view invalidatedDescription = "the connection was invalidated";
    static constexpr std::string_view interruptedDescription = "the connection was interrupted";
    // Why a call failed when its message, or the peer's answer to it, was beyond the largest frame.
    static constexpr std::string_view callTooLargeDescription = "the call is too large to send";
    static constexpr std::string_view replyTooLargeDescription = "the reply is too large to send";

    // A connection over `channel` to the peer process `peerPid`, made by a transport.
    static std::shared_ptr<IpcConnection> make(std::unique_ptr<IpcChannel> channel, std::int32_t peerPid);
    ~IpcConnection();
    IpcConnection(const IpcConnection&) = delete;
    IpcConnection& operator=(const IpcConnection&) = delete;

    // The connection the calling thread is dispatching a message of, else null.
    static std::shared_ptr<IpcConnection> current();

    std::int32_t processIdentifier() const { return peerPid_; }

    // Before `resume`.
    void setExportedObject(IpcInterface exported, std::shared_ptr<IpcExportedObject> object);
    void setInvalidationHandler(Handler handler);
    Handler invalidationHandler() const;
    // Runs on `interrupt`.
    void setInterruptionHandler(Handler handler);
    Handler interruptionHandler() const;

    // Starts the connection's reader and writer threads, sends the hello (then whatever was sent
    // before) and starts dispatching. Once. When the threads cannot be started (the process is at its
    // thread limit), the connection is invalidated instead, on the calling thread.
    void resume();
    void invalidate();
    // A break the connection survives: the calls waiting for answers fail and the interruption handler
    // runs, on the calling thread. The socket transport never breaks this way; the simulated one and
    // tests do.
    void interrupt();
    // From the thread reading the connection (else nothing happens), typically inside a dispatch that
    // is going to take long: the connection's other reader thread, made now the first time, takes
    // over receiving and dispatching (at once, or as soon as it has finished a dispatch of its own),
    // and the calling thread waits as the spare once it is back from its dispatch. When that thread
    // cannot be made, the calling thread goes on reading once back from its dispatch.
    void continueReadingElsewhere();

    // Before `resume`: reads the peer's hello on the calling thread, waiting up to `seconds`. False
    // when it did not come (the stream ended, failed, or held something else first).
    bool awaitHello(double seconds);
    // Waits while more than `backlogBytes` wait to be sent to the peer, as long as the connection is
    // open: work whose answer goes to this peer waits here for the peer to catch up. Any thread; a
    // connection that ends, or is not resumed yet, does not wait.
    void awaitOutgoingRoom();

    // Whether the peer's hello named the interface; false before the hello arrived.
    bool peerExports(std::string_view interfaceName) const;
    // A proxy of the peer's interface; null when the peer does not export it.
    std::shared_ptr<IpcRemoteProxy> remoteProxy(std::string_view interfaceName,
                                                IpcRemoteProxy::ErrorHandler onError);

private:
    friend class IpcRemoteProxy;
    struct PendingCall {
        IpcReply reply;
        IpcRemoteProxy::ErrorHandler onError;
    };
    enum class State { configuring, resumed, ended };
    enum class Outgoing { held, open, closed };
    class ReplyState;

    IpcConnection(std::unique_ptr<IpcChannel> channel, std::int32_t peerPid);

    // Under `mutex_`: the writer and the first reader. False when either could not be started.
    bool startThreads();
    // Reader threads.
    std::thread startReader(std::size_t reader);
    void serve(std::size_t reader);
    bool readHello(double seconds);
    bool receiveMore();
    bool dispatch(Json::Value& message);
    void dispatchToExported(Json::Value& message, IpcMessageKind kind);
    void finish(const std::string& description);

    // Any thread.
    void call(std::string_view selector, Json::Value arguments, IpcReply reply,
              IpcRemoteProxy::ErrorHandler onError);
    bool sendOneway(std::string_view selector, Json::Value arguments);
    void answer(std::uint64_t id, Json::Value value);
    void answerWithError(std::uint64_t id, std::string_view description);
    bool sendMessage(const Json::Value& message);
    bool enqueue(std::string frame);
    void writeQueued();
    std::optional<PendingCall> takePending(std::uint64_t id);

    const std::unique_ptr<IpcChannel> channel_;
    const std::int32_t peerPid_;

    mutable std::mutex mutex_;
    State state_ = State::configuring;
    bool stopRequested_ = false;
    IpcInterface exportedInterface_;
    std::shared_ptr<IpcExportedObject> exported_;
    Handler invalidationHandler_;
    Handler interruptionHandler_;
    std::optional<std::vector<std::string>> peerInterfaces_;
    std::uint64_t nextCallId_ = 1;
    std::unordered_map<std::uint64_t, PendingCall> pending_;
    std::array<std::thread, 2> readers_; // the first made by `resume`, the second by the first hand-off
    std::size_t reading_ = 0;            // the index of the reader thread that reads now
    std::condition_variable readingChanged_;

    // The reading side: the reading thread's (or `awaitHello`'s, before any reader thread exists).
    IpcFrame::Decoder decoder_;

    std::mutex outgoingMutex_;
    std::condition_variable outgoingChanged_; // the writer thread waits on it
    std::condition_variable roomChanged_;     // `awaitOutgoingRoom` waits on it
    Outgoing outgoing_ = Outgoing::held;
    std::deque<std::string> queued_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false; // the writer thread is between taking frames and writing them
    std::thread writer_;   // started by `resume`; writes what the stream did not take at once
};

} // namespace kestrio::Platform
