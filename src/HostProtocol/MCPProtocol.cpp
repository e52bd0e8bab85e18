/*
 * Binds MCPHostProtocol and MCPDebugSink to the IPC layer in both directions. On the receiving
 * side, HostExport and DebugSinkExport check a message's selector and argument shape, call the
 * protocol object, and turn its reply back into a JSON value; returning false refuses the message.
 * On the sending side, HostProxy and DebugSinkProxy turn each protocol call into a proxy call or a
 * one-way send, and read answers of the wrong type as empty values. The interface functions
 * declare the same selectors with their message kinds.
 */
#include "HostProtocol/MCPProtocol.h"

#include <utility>

namespace kestrio::MCPProtocol {

namespace {

using Platform::IpcMessageKind;
using Platform::IpcReply;

// Arguments arrive as a JSON array; these check its length and element types.
bool noArguments(const Json::Value& arguments) {
    return arguments.empty();
}
bool oneText(const Json::Value& arguments) {
    return arguments.size() == 1 && arguments[0].is_string();
}
bool oneFlag(const Json::Value& arguments) {
    return arguments.size() == 1 && arguments[0].is_boolean();
}

// A text taken out of a message's value: a line can be as long as a frame.
std::string takeText(Json::Value& text) {
    // Moves the string out instead of copying it; callers have checked beforehand that the value
    // is a string.
    return std::move(text.get_ref<std::string&>());
}

MCPHostProtocol::Reply<std::string> textReply(IpcReply reply) {
    // The text goes back to the peer as a JSON string.
    return [reply = std::move(reply)](std::string text) { reply(std::move(text)); };
}

class HostExport final : public Platform::IpcExportedObject {
public:
    explicit HostExport(std::shared_ptr<MCPHostProtocol> host) : host_(std::move(host)) {}

    bool receive(std::string_view selector, Json::Value arguments, IpcReply reply) override {
        // A known selector with arguments of the wrong shape falls through to the refusal, like an
        // unknown selector.
        if (selector == handleSelector && oneText(arguments)) {
            host_->handle(takeText(arguments[0]), [reply](std::optional<std::string> answer) {
                // JSON null stands for "no answer", which HostProxy reads back as nullopt.
                reply(answer ? Json::Value(std::move(*answer)) : Json::Value(nullptr));
            });
        } else if (selector == setDebugMonitoringSelector && oneFlag(arguments)) {
            host_->setDebugMonitoring(arguments[0].get<bool>(),
                                      [reply](bool registered) { reply(registered); });
        } else if (selector == setBodyLoggingSelector && oneFlag(arguments)) {
            host_->setBodyLogging(arguments[0].get<bool>(), textReply(std::move(reply)));
        } else if (selector == setActivityConfigSelector && oneText(arguments)) {
            host_->setActivityConfig(takeText(arguments[0]), textReply(std::move(reply)));
        } else if (selector == permissionsSelector && noArguments(arguments)) {
            host_->permissions(textReply(std::move(reply)));
        } else if (selector == buildInfoSelector && noArguments(arguments)) {
            host_->buildInfo(textReply(std::move(reply)));
        } else if (selector == bodyLoggingSelector && noArguments(arguments)) {
            host_->bodyLogging(textReply(std::move(reply)));
        } else if (selector == activityConfigSelector && noArguments(arguments)) {
            host_->activityConfig(textReply(std::move(reply)));
        } else {
            // Refused: the message did not match any selector with the right arguments.
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<MCPHostProtocol> host_;
};

class DebugSinkExport final : public Platform::IpcExportedObject {
public:
    explicit DebugSinkExport(std::shared_ptr<MCPDebugSink> sink) : sink_(std::move(sink)) {}

    // One-way: there is nothing to answer, so the reply is ignored.
    bool receive(std::string_view selector, Json::Value arguments, IpcReply) override {
        if (selector != debugEventSelector || !oneText(arguments)) {
            return false;
        }
        sink_->debugEvent(takeText(arguments[0]));
        return true;
    }

private:
    std::shared_ptr<MCPDebugSink> sink_;
};

IpcReply textAnswer(MCPHostProtocol::Reply<std::string> reply) {
    return [reply = std::move(reply)](Json::Value value) {
        // Any non-string answer reads as "".
        reply(value.is_string() ? takeText(value) : std::string());
    };
}

class HostProxy final : public MCPHostProtocol {
public:
    explicit HostProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy) : proxy_(std::move(proxy)) {}

    void handle(std::string line, Reply<std::optional<std::string>> reply) override {
        // The braces build a one-element argument array.
        proxy_->call(handleSelector, {std::move(line)}, [reply = std::move(reply)](Json::Value value) {
            reply(value.is_string() ? std::optional(takeText(value)) : std::nullopt);
        });
    }
    void permissions(Reply<std::string> reply) override {
        proxy_->call(permissionsSelector, Json::Value::array(), textAnswer(std::move(reply)));
    }
    void buildInfo(Reply<std::string> reply) override {
        proxy_->call(buildInfoSelector, Json::Value::array(), textAnswer(std::move(reply)));
    }
    void setDebugMonitoring(bool enabled, Reply<bool> reply) override {
        proxy_->call(setDebugMonitoringSelector, {enabled}, [reply = std::move(reply)](Json::Value value) {
            // Anything but a boolean true reads as false.
            reply(value.is_boolean() && value.get<bool>());
        });
    }
    void bodyLogging(Reply<std::string> reply) override {
        proxy_->call(bodyLoggingSelector, Json::Value::array(), textAnswer(std::move(reply)));
    }
    void setBodyLogging(bool enabled, Reply<std::string> reply) override {
        proxy_->call(setBodyLoggingSelector, {enabled}, textAnswer(std::move(reply)));
    }
    void activityConfig(Reply<std::string> reply) override {
        proxy_->call(activityConfigSelector, Json::Value::array(), textAnswer(std::move(reply)));
    }
    void setActivityConfig(std::string json, Reply<std::string> reply) override {
        proxy_->call(setActivityConfigSelector, {std::move(json)}, textAnswer(std::move(reply)));
    }

private:
    std::shared_ptr<Platform::IpcRemoteProxy> proxy_;
};

class DebugSinkProxy final : public MCPDebugSink {
public:
    explicit DebugSinkProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy) : proxy_(std::move(proxy)) {}

    // Sent one-way, with no answer to wait for.
    void debugEvent(const std::string& event) override { proxy_->send(debugEventSelector, {event}); }

private:
    std::shared_ptr<Platform::IpcRemoteProxy> proxy_;
};

} // namespace

Platform::IpcInterface hostInterface() {
    // Starts with the name and an empty selector map.
    Platform::IpcInterface interface {
        std::string(hostInterfaceName), {}
    };
    for (const std::string_view selector :
         {handleSelector, permissionsSelector, buildInfoSelector, setDebugMonitoringSelector,
          bodyLoggingSelector, setBodyLoggingSelector, activityConfigSelector, setActivityConfigSelector}) {
        // Every host selector is a call that expects an answer.
        interface.selectors.emplace(selector, IpcMessageKind::call);
    }
    return interface;
}

Platform::IpcInterface debugSinkInterface() {
    // The debug sink has a single one-way message.
    return {std::string(debugSinkInterfaceName), {{std::string(debugEventSelector), IpcMessageKind::oneway}}};
}

// The exported object keeps `host` alive for as long as it lives.
std::shared_ptr<Platform::IpcExportedObject> exportHost(std::shared_ptr<MCPHostProtocol> host) {
    return std::make_shared<HostExport>(std::move(host));
}

std::shared_ptr<Platform::IpcExportedObject> exportDebugSink(std::shared_ptr<MCPDebugSink> sink) {
    return std::make_shared<DebugSinkExport>(std::move(sink));
}

std::shared_ptr<MCPHostProtocol> hostProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy) {
    return std::make_shared<HostProxy>(std::move(proxy));
}

std::shared_ptr<MCPDebugSink> debugSinkProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy) {
    return std::make_shared<DebugSinkProxy>(std::move(proxy));
}

} // namespace kestrio::MCPProtocol
