/*
 * Runs one message connection to a peer process: JSON messages, framed by `IpcFrame`, go over an
 * `IpcChannel` as a hello, calls, one-way messages, replies and errors. A reader thread decodes
 * frames and dispatches each in arrival order, either to the exported object or to the pending
 * call it answers. Up to two reader threads take turns through `reading_` and `readingChanged_`,
 * all under `mutex_`. Outgoing frames go straight to the channel when nothing waits ahead of them;
 * otherwise they go into `queued_` under `outgoingMutex_`, which a writer thread drains in
 * batches. `finish` is the single end path: it stops the threads, fails pending calls and runs the
 * invalidation handler.
 */
#include "Platform/IpcConnection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

namespace kestrio::Platform {

namespace {

// The member names and message types of the wire format; a message's `type` selects how `dispatch`
// handles it.
constexpr const char* typeKey = "type";
constexpr const char* helloType = "hello";
constexpr const char* callType = "call";
constexpr const char* replyType = "reply";
constexpr const char* onewayType = "oneway";
constexpr const char* errorType = "error";
constexpr const char* interfacesKey = "interfaces";
constexpr const char* idKey = "id";
constexpr const char* selectorKey = "selector";
constexpr const char* argumentsKey = "arguments";
constexpr const char* valueKey = "value";
constexpr const char* descriptionKey = "description";

// Descriptions sent to the peer in error messages when one of its calls cannot be answered
// normally.
constexpr std::string_view unknownSelector = "the peer does not answer this selector";
constexpr std::string_view unfitArguments = "the arguments do not fit the selector";
constexpr std::string_view unanswered = "the call was not answered";

// How much one `receiveMore` asks the channel for, read into a stack buffer.
constexpr std::size_t readChunkBytes = 64 * 1024;
// Small frames waiting together go out in one write of up to this much.
constexpr std::size_t batchBytes = 256 * 1024;

// The connection whose message this thread is dispatching; `current` reads it, and `CurrentScope`
// sets and restores it.
thread_local IpcConnection* dispatching = nullptr;

// Makes a connection current on this thread while one message of it is dispatched.
class CurrentScope {
public:
    // Keeps the previous value so nested dispatches, on the same or another connection, restore
    // the outer one on exit.
    explicit CurrentScope(IpcConnection* connection) : outer_(std::exchange(dispatching, connection)) {}
    ~CurrentScope() { dispatching = outer_; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    IpcConnection* outer_;
};

// Returns a pointer into `message`, null when the member is missing or not a string; it stays
// valid only while that member is not replaced or moved.
const std::string* stringMember(const Json::Value& message, const char* key) {
    const auto found = message.find(key);
    return found != message.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// Only unsigned numbers count as ids; our own ids start at 1, so 0 is never sent.
std::optional<std::uint64_t> idOf(const Json::Value& message) {
    const auto found = message.find(idKey);
    if (found == message.end() || !found->is_number_unsigned()) {
        return std::nullopt;
    }
    return found->get<std::uint64_t>();
}

} // namespace

// The answer of one received call: answered once, by the first of the reply, a refusal or the last copy
// of the reply going away.
class IpcConnection::ReplyState {
public:
    // Holds the connection weakly so that a reply kept by the exported object does not keep the
    // connection alive.
    ReplyState(std::weak_ptr<IpcConnection> connection, std::uint64_t id)
        : connection_(std::move(connection)), id_(id) {}
    // Reached when the last copy of the reply closure goes without having answered; if the
    // connection is still alive, the caller gets `unanswered` rather than waiting forever.
    ~ReplyState() {
        if (claim()) {
            if (const auto connection = connection_.lock()) {
                connection->answerWithError(id_, unanswered);
            }
        }
    }
    ReplyState(const ReplyState&) = delete;
    ReplyState& operator=(const ReplyState&) = delete;

    // True for the first answer only.
    bool claim() { return !answered_.exchange(true); }
    void answer(Json::Value value) {
        if (!claim()) {
            return;
        }
        if (const auto connection = connection_.lock()) {
            connection->answer(id_, std::move(value));
        }
    }

private:
    std::weak_ptr<IpcConnection> connection_;
    const std::uint64_t id_;
    std::atomic<bool> answered_{false};
};

// A proxy whose connection has already gone fails the call at once through the error handler.
void IpcRemoteProxy::call(std::string_view selector, Json::Value arguments, IpcReply reply) const {
    const auto connection = connection_.lock();
    if (!connection) {
        onError_(std::string(IpcConnection::invalidatedDescription));
        return;
    }
    connection->call(selector, std::move(arguments), std::move(reply), onError_);
}

// Both a gone connection and a failed enqueue, such as a frame that is too large or a closed
// outgoing queue, are reported with the same invalidation text.
void IpcRemoteProxy::send(std::string_view selector, Json::Value arguments) const {
    const auto connection = connection_.lock();
    if (!connection || !connection->sendOneway(selector, std::move(arguments))) {
        onError_(std::string(IpcConnection::invalidatedDescription));
    }
}

// Uses `new` because the constructor is private; the result must be owned by a `shared_ptr`, since
// `shared_from_this` and `weak_from_this` rely on it.
std::shared_ptr<IpcConnection> IpcConnection::make(std::unique_ptr<IpcChannel> channel,
                                                   std::int32_t peerPid) {
    return std::shared_ptr<IpcConnection>(new IpcConnection(std::move(channel), peerPid));
}

IpcConnection::IpcConnection(std::unique_ptr<IpcChannel> channel, std::int32_t peerPid)
    : channel_(std::move(channel)), peerPid_(peerPid) {}

IpcConnection::~IpcConnection() {
    // A resumed connection goes only once its reader threads have finished, and then on one of them or
    // after them; the writer was joined by `finish`.
    for (std::thread& reader : readers_) {
        if (!reader.joinable()) {
            continue;
        }
        // The last reference can be dropped by a reader thread's own `keep`; a thread cannot join
        // itself, so it is detached and finishes right after.
        if (reader.get_id() == std::this_thread::get_id()) {
            reader.detach();
        } else {
            reader.join();
        }
    }
}

// Only valid while the dispatching code still holds a reference, which the reader thread's `keep`
// guarantees during its dispatch.
std::shared_ptr<IpcConnection> IpcConnection::current() {
    return dispatching != nullptr ? dispatching->shared_from_this() : nullptr;
}

void IpcConnection::setExportedObject(IpcInterface exported, std::shared_ptr<IpcExportedObject> object) {
    std::lock_guard lock(mutex_);
    exportedInterface_ = std::move(exported);
    exported_ = std::move(object);
}

void IpcConnection::setInvalidationHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    invalidationHandler_ = std::move(handler);
}

IpcConnection::Handler IpcConnection::invalidationHandler() const {
    std::lock_guard lock(mutex_);
    return invalidationHandler_;
}

void IpcConnection::setInterruptionHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    interruptionHandler_ = std::move(handler);
}

IpcConnection::Handler IpcConnection::interruptionHandler() const {
    std::lock_guard lock(mutex_);
    return interruptionHandler_;
}

// The hello is built here, but it is sent only after the threads have started, and only if the
// outgoing side is still held.
void IpcConnection::resume() {
    Json::Value hello = {{typeKey, helloType}, {interfacesKey, Json::Value::array()}};
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        // A second `resume`, or one after `invalidate`, does nothing.
        if (state_ != State::configuring || stopRequested_) {
            return;
        }
        if (exported_) {
            hello[interfacesKey].push_back(exportedInterface_.name);
        }
        started = startThreads();
        if (started) {
            state_ = State::resumed;
        } else {
            // Marking stop here makes a concurrent `invalidate` return early, so `finish` runs
            // only on this thread.
            stopRequested_ = true; // no `invalidate` meanwhile: this thread ends the connection
        }
    }
    if (!started) {
        finish(std::string(invalidatedDescription));
        return;
    }
    // The hello first, then whatever was sent while the connection was configured.
    std::unique_lock lock(outgoingMutex_);
    // `finish` may already have closed the outgoing side, for example when an enqueue before
    // `resume` went over the limit.
    if (outgoing_ != Outgoing::held) {
        return;
    }
    // The hello leads, and the frames queued while held follow in their order; `queuedBytes_` is
    // reset because `enqueue` counts the whole batch again.
    std::string batch = IpcFrame::encode(hello).value_or(std::string());
    for (const std::string& frame : queued_) {
        batch += frame;
    }
    queued_.clear();
    queuedBytes_ = 0;
    outgoing_ = Outgoing::open;
    lock.unlock();
    // The writer never ran while held, so `queued_` is empty and `writing_` false: the batch takes
    // the direct `tryWrite` path, and any remainder goes to the writer.
    enqueue(std::move(batch));
}

// Idempotent through `stopRequested_`; only the first call acts.
void IpcConnection::invalidate() {
    bool resumed = false;
    {
        std::lock_guard lock(mutex_);
        if (stopRequested_) {
            return;
        }
        stopRequested_ = true;
        resumed = state_ == State::resumed;
    }
    if (!resumed) {
        finish(std::string(invalidatedDescription));
        return;
    }
    // On a resumed connection the reading thread sees the end of the stream, or `stopRequested_`,
    // and calls `finish` itself, so the end work stays on a reader thread.
    channel_->shutdown(); // the reader wakes up and finishes
}

// The pending map is swapped out under the lock, and the callbacks and handler run outside it, so
// they may call back into the connection.
void IpcConnection::interrupt() {
    std::unordered_map<std::uint64_t, PendingCall> failed;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        failed.swap(pending_);
        handler = interruptionHandler_;
    }
    for (auto& [id, call] : failed) {
        call.onError(std::string(interruptedDescription));
    }
    if (handler) {
        handler();
    }
}

void IpcConnection::continueReadingElsewhere() {
    {
        std::lock_guard lock(mutex_);
        // Only the thread whose turn it is may hand reading off; any other thread returns without
        // effect.
        if (readers_[reading_].get_id() != std::this_thread::get_id()) {
            return;
        }
        // Indices are only 0 and 1, so `1 - reading_` is the other one.
        const std::size_t other = 1 - reading_;
        if (!readers_[other].joinable()) {
            try {
                // The new thread waits on `readingChanged_`, but it can only test `reading_ ==
                // other` once this lock is released, after `reading_` is set, so no notify is
                // needed on this path.
                readers_[other] = startReader(other);
            } catch (const std::system_error&) {
                return; // no thread to be had: this one reads on after its dispatch
            }
            reading_ = other;
            return;
        }
        // The existing spare thread is parked in `wait` and must be woken by the notify below.
        reading_ = other;
    }
    readingChanged_.notify_all();
}

bool IpcConnection::awaitHello(double seconds) {
    {
        std::lock_guard lock(mutex_);
        // Reading the hello here is allowed only before reader threads exist, since `decoder_` has
        // no lock of its own.
        if (state_ != State::configuring || stopRequested_) {
            return false;
        }
    }
    return readHello(seconds);
}

void IpcConnection::awaitOutgoingRoom() {
    std::unique_lock lock(outgoingMutex_);
    // Returns at once when the outgoing side is held or closed; only an open queue over
    // `backlogBytes` makes it wait. `finish` and the writer notify `roomChanged_`.
    roomChanged_.wait(lock, [this] { return outgoing_ != Outgoing::open || queuedBytes_ <= backlogBytes; });
}

bool IpcConnection::peerExports(std::string_view interfaceName) const {
    std::lock_guard lock(mutex_);
    // An empty optional means no hello yet, which is different from a hello naming no interfaces.
    if (!peerInterfaces_) {
        return false;
    }
    for (const std::string& name : *peerInterfaces_) {
        if (name == interfaceName) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<IpcRemoteProxy> IpcConnection::remoteProxy(std::string_view interfaceName,
                                                           IpcRemoteProxy::ErrorHandler onError) {
    if (!peerExports(interfaceName)) {
        return nullptr;
    }
    // The proxy does not keep the interface name; the check happens only here, when the proxy is
    // made.
    return std::make_shared<IpcRemoteProxy>(weak_from_this(), std::move(onError));
}

bool IpcConnection::startThreads() {
    try {
        {
            // `writer_` is set under `outgoingMutex_` because `finish` takes it under that lock to
            // join it.
            std::lock_guard lock(outgoingMutex_);
            writer_ = std::thread([this] { writeQueued(); });
        }
        readers_[0] = startReader(0);
        return true;
    } catch (const std::system_error&) {
        // When the reader fails to start, the writer may already be running; it is parked because
        // `outgoing_` is still held, until `finish` closes and joins it.
        return false; // a writer already started is stopped by `finish`
    }
}

std::thread IpcConnection::startReader(std::size_t reader) {
    // The thread owns a strong reference, which keeps a resumed connection alive while it reads.
    return std::thread([self = shared_from_this(), reader]() mutable {
        // Moving into a local releases the reference when `serve` returns, possibly running the
        // destructor on this thread.
        const std::shared_ptr<IpcConnection> keep = std::move(self);
        keep->serve(reader);
    });
}

void IpcConnection::serve(std::size_t reader) {
    bool helloKnown = false;
    {
        std::lock_guard lock(mutex_);
        helloKnown = peerInterfaces_.has_value();
    }
    // A NaN timeout reads the hello with no deadline. The spare reader, started later, and a
    // connection that ran `awaitHello` skip this because the interfaces are already known.
    bool open = helloKnown || readHello(NAN);
    while (open) {
        {
            std::unique_lock lock(mutex_);
            // The spare thread parks here until it is handed the turn or the connection has ended.
            readingChanged_.wait(lock, [&] { return reading_ == reader || state_ == State::ended; });
            if (state_ == State::ended) {
                return; // the other reader thread ended the connection
            }
            // A requested stop still goes through `finish` below, since this thread is the one to
            // end the connection.
            if (stopRequested_) {
                break;
            }
        }
        Json::Value message;
        const IpcFrame::Decoder::Status status = decoder_.next(message);
        // Decoding a complete message dispatches it; needing more bytes triggers a read. A
        // malformed frame, a rejected message, or the end or failure of the stream all leave the
        // loop.
        open = status != IpcFrame::Decoder::Status::malformed &&
               (status == IpcFrame::Decoder::Status::message ? dispatch(message) : receiveMore());
    }
    finish(std::string(invalidatedDescription));
}

bool IpcConnection::readHello(double seconds) {
    using SteadyClock = std::chrono::steady_clock;
    // Any value other than NaN bounds the wait; negative values clamp to 0. With seconds = -2 the
    // deadline is now, so only a hello already decoded or buffered is accepted.
    const bool bounded = !std::isnan(seconds);
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(bounded ? std::fmax(seconds, 0.0) : 0.0));
    while (true) {
        Json::Value message;
        const IpcFrame::Decoder::Status status = decoder_.next(message);
        if (status == IpcFrame::Decoder::Status::malformed) {
            return false;
        }
        // The first complete message must be a hello with an array of strings; anything else,
        // including a non-string name, fails the handshake.
        if (status == IpcFrame::Decoder::Status::message) {
            const std::string* type = stringMember(message, typeKey);
            const auto interfaces = message.find(interfacesKey);
            if (type == nullptr || *type != helloType || interfaces == message.end() ||
                !interfaces->is_array()) {
                return false;
            }
            std::vector<std::string> names;
            for (const Json::Value& name : *interfaces) {
                if (!name.is_string()) {
                    return false;
                }
                names.push_back(name.get<std::string>());
            }
            std::lock_guard lock(mutex_);
            peerInterfaces_ = std::move(names);
            return true;
        }
        // A bounded wait checks readability first so that `read` below cannot block past the
        // deadline.
        if (bounded) {
            const double left = std::chrono::duration<double>(deadline - SteadyClock::now()).count();
            if (left <= 0 || !channel_->waitReadable(left)) {
                return false;
            }
        }
        if (!receiveMore()) {
            return false;
        }
    }
}

bool IpcConnection::receiveMore() {
    char buffer[readChunkBytes];
    const long got = channel_->read(buffer, sizeof buffer);
    // 0 means end of stream or shutdown and -1 means failure; both end the reading.
    if (got <= 0) {
        return false;
    }
    decoder_.append(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
}

bool IpcConnection::dispatch(Json::Value& message) {
    const std::string* type = stringMember(message, typeKey);
    if (type == nullptr) {
        return false;
    }
    if (*type == callType || *type == onewayType) {
        const IpcMessageKind kind = *type == callType ? IpcMessageKind::call : IpcMessageKind::oneway;
        // A call needs a string selector, array arguments and an unsigned id; a one-way message
        // needs no id. A message that breaks these rules ends the connection.
        if (stringMember(message, selectorKey) == nullptr || !message.contains(argumentsKey) ||
            !message[argumentsKey].is_array() || (kind == IpcMessageKind::call && !idOf(message))) {
            return false;
        }
        if (kind == IpcMessageKind::call) {
            // Only incoming calls pause on back-pressure; replies are always read, so two peers
            // calling each other cannot deadlock.
            awaitOutgoingRoom(); // its answer would only add to what the peer has not taken yet
        }
        dispatchToExported(message, kind);
        return true;
    }
    if (*type == replyType || *type == errorType) {
        const std::optional<std::uint64_t> id = idOf(message);
        if (!id) {
            return false;
        }
        // An answer to a call that has failed already (after an interruption) is dropped.
        std::optional<PendingCall> call = takePending(*id);
        // No pending entry means the call already failed, through an interruption, a send failure
        // or `finish`; the late answer is ignored and the connection stays open.
        if (!call) {
            return true;
        }
        if (*type == replyType) {
            const auto value = message.find(valueKey);
            // A reply without a value is delivered as JSON null.
            call->reply(value != message.end() ? std::move(*value) : Json::Value(nullptr));
        } else {
            const std::string* description = stringMember(message, descriptionKey);
            // An error without a string description is reported as an empty string.
            call->onError(description != nullptr ? *description : std::string());
        }
        return true;
    }
    // Ending the connection here also means a second hello closes it.
    return false; // a second hello, or a message of no known type
}

void IpcConnection::dispatchToExported(Json::Value& message, IpcMessageKind kind) {
    // `dispatch` has already checked the selector, so the dereference holds; only the arguments
    // member is moved below, so this reference stays valid.
    const std::string& selector = *stringMember(message, selectorKey);
    std::shared_ptr<IpcExportedObject> object;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        object = exported_;
        const auto found = exportedInterface_.selectors.find(selector);
        // A selector counts only if an object is exported and the interface lists it with the same
        // kind; for example, a `call` to a selector declared `oneway` is refused.
        known = object && found != exportedInterface_.selectors.end() && found->second == kind;
    }
    if (kind == IpcMessageKind::oneway) {
        // Unknown one-way messages are dropped silently, since there is nothing to answer.
        if (known) {
            const CurrentScope current(this);
            object->receive(selector, std::move(message[argumentsKey]), IpcReply());
        }
        return;
    }
    const std::uint64_t id = *idOf(message);
    if (!known) {
        answerWithError(id, unknownSelector);
        return;
    }
    // The closure shares the state; when the object drops every copy unanswered, the state's
    // destructor sends `unanswered`.
    auto state = std::make_shared<ReplyState>(weak_from_this(), id);
    bool fits = false;
    {
        const CurrentScope current(this);
        fits = object->receive(selector, std::move(message[argumentsKey]),
                               [state](Json::Value value) { state->answer(std::move(value)); });
    }
    // If `receive` returns false after already calling `reply`, `claim` fails and no second answer
    // is sent.
    if (!fits && state->claim()) {
        answerWithError(id, unfitArguments);
    }
}

// The order matters: mark ended, wake the spare reader, shut the stream so blocked reads and
// writes return, then close the queue and join the writer, and only then fail calls and run the
// handler.
void IpcConnection::finish(const std::string& description) {
    {
        std::lock_guard lock(mutex_);
        state_ = State::ended;
        stopRequested_ = true;
    }
    readingChanged_.notify_all(); // the spare reader, if any, leaves
    channel_->shutdown();
    std::thread writer;
    {
        std::lock_guard lock(outgoingMutex_);
        outgoing_ = Outgoing::closed;
        queued_.clear();
        queuedBytes_ = 0;
        // The writer is moved out under the lock so that it is joined once, outside the lock it
        // needs in order to exit.
        writer = std::move(writer_);
    }
    outgoingChanged_.notify_all();
    roomChanged_.notify_all();
    if (writer.joinable()) {
        writer.join();
    }

    std::unordered_map<std::uint64_t, PendingCall> failed;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        failed.swap(pending_);
        // Moved out and cleared so that the handler runs only once and its captures are released.
        handler = std::move(invalidationHandler_);
        invalidationHandler_ = nullptr;
    }
    for (auto& [id, call] : failed) {
        call.onError(description);
    }
    if (handler) {
        handler();
    }
    // Let go of the exported object and the handlers only now: what they hold may take its time to go.
    std::shared_ptr<IpcExportedObject> exported;
    Handler interruption;
    {
        std::lock_guard lock(mutex_);
        exported = std::move(exported_);
        interruption = std::move(interruptionHandler_);
    }
}

void IpcConnection::call(std::string_view selector, Json::Value arguments, IpcReply reply,
                         IpcRemoteProxy::ErrorHandler onError) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // An id of 0 is never assigned (ids start at 1), so here it means the connection was
        // stopping and nothing was registered.
        if (!stopRequested_) {
            id = nextCallId_++;
            pending_.emplace(id, PendingCall{std::move(reply), onError});
        }
    }
    if (id == 0) {
        onError(std::string(invalidatedDescription));
        return;
    }
    const Json::Value message = {{typeKey, callType},
                                 {idKey, id},
                                 {selectorKey, std::string(selector)},
                                 {argumentsKey, std::move(arguments)}};
    std::optional<std::string> frame = IpcFrame::encode(message);
    const bool sent = frame && enqueue(std::move(*frame));
    if (!sent) {
        // Taking the entry first ensures the error runs once; if `finish` already failed it,
        // nothing more happens.
        if (std::optional<PendingCall> call = takePending(id)) {
            // An encoding failure means the frame was too large; a failed enqueue means the
            // connection is closing.
            call->onError(std::string(frame ? invalidatedDescription : callTooLargeDescription));
        }
    }
}

bool IpcConnection::sendOneway(std::string_view selector, Json::Value arguments) {
    return sendMessage(
        {{typeKey, onewayType}, {selectorKey, std::string(selector)}, {argumentsKey, std::move(arguments)}});
}

void IpcConnection::answer(std::uint64_t id, Json::Value value) {
    if (!sendMessage({{typeKey, replyType}, {idKey, id}, {valueKey, std::move(value)}})) {
        // When the connection has ended, this second send fails silently as well.
        answerWithError(id, replyTooLargeDescription); // goes nowhere when the connection has ended instead
    }
}

void IpcConnection::answerWithError(std::uint64_t id, std::string_view description) {
    sendMessage({{typeKey, errorType}, {idKey, id}, {descriptionKey, std::string(description)}});
}

bool IpcConnection::sendMessage(const Json::Value& message) {
    std::optional<std::string> frame = IpcFrame::encode(message);
    return frame && enqueue(std::move(*frame));
}

bool IpcConnection::enqueue(std::string frame) {
    std::unique_lock lock(outgoingMutex_);
    // Frames sent while held are queued and neither written nor signalled; the writer starts on
    // them only after `resume` opens the queue.
    if (outgoing_ == Outgoing::closed) {
        return false;
    }
    bool accepted = true;
    // Writing directly only when nothing is queued and the writer is idle keeps frames in order
    // and keeps two writes from interleaving.
    if (outgoing_ == Outgoing::open && queued_.empty() && !writing_) {
        // Nothing waits ahead of it: straight out, as far as the stream takes it without waiting.
        const long written = channel_->tryWrite(frame);
        if (written == static_cast<long>(frame.size())) {
            return true;
        }
        accepted = written >= 0;
        // Only the part not yet written is queued. For example, a 100-byte frame with 40 written
        // leaves 60 bytes; a result of -1 refuses the frame and closes the connection.
        frame.erase(0, written > 0 ? static_cast<std::size_t>(written) : 0);
    }
    // The limit applies to bytes already waiting, so the frame that crosses `maxOutgoingBytes` is
    // still accepted and the next one is refused.
    accepted = accepted && queuedBytes_ <= maxOutgoingBytes;
    if (!accepted) {
        outgoing_ = Outgoing::closed;
        queued_.clear();
        // The lock is released first because `invalidate` may run `finish`, which takes
        // `outgoingMutex_`.
        lock.unlock();
        roomChanged_.notify_all();
        invalidate();
        return false;
    }
    queuedBytes_ += frame.size();
    queued_.push_back(std::move(frame));
    if (outgoing_ == Outgoing::open) {
        outgoingChanged_.notify_one();
    }
    return true;
}

void IpcConnection::writeQueued() {
    std::unique_lock lock(outgoingMutex_);
    while (true) {
        // Frames sent before `resume` wait for the hello, which `resume` sends ahead of them.
        outgoingChanged_.wait(lock, [this] {
            return outgoing_ == Outgoing::closed || (outgoing_ == Outgoing::open && !queued_.empty());
        });
        if (outgoing_ == Outgoing::closed) {
            return;
        }
        // One frame goes as it is; small ones go out together, in one write. A write of a few frames at
        // a time gives back the room of each as the peer takes it, rather than once all that waited
        // has gone.
        std::string batch = std::move(queued_.front());
        queued_.pop_front();
        // The first frame always goes, even above `batchBytes`; followers join while the total
        // fits. With 200, 40 and 30 KiB queued, the first two go together (240 KiB) and the third
        // waits.
        while (!queued_.empty() && batch.size() + queued_.front().size() <= batchBytes) {
            batch += queued_.front();
            queued_.pop_front();
        }
        writing_ = true;
        lock.unlock();
        const bool written = channel_->write(batch);
        lock.lock();
        writing_ = false;
        // The `min` keeps the count from wrapping when `finish` reset it to 0 during the write.
        queuedBytes_ -= std::min(queuedBytes_, batch.size());
        if (!written) {
            outgoing_ = Outgoing::closed;
            queued_.clear();
        }
        roomChanged_.notify_all();
        // On a resumed connection, the `invalidate` below only shuts the stream; the reader then
        // runs `finish`, which joins this thread after it returns.
        if (!written) {
            lock.unlock();
            invalidate();
            return;
        }
    }
}

// Removes the entry under the lock so that a reply, an error and a failure path cannot all claim
// the same call.
std::optional<IpcConnection::PendingCall> IpcConnection::takePending(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) {
        return std::nullopt;
    }
    PendingCall call = std::move(found->second);
    pending_.erase(found);
    return call;
}

} // namespace kestrio::Platform
