#pragma once

#include "ControlApp/HostConnector.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// The host's side of the control app's calls, as a test plays it: every message is noted with its
// reply function, and the test answers (or never answers) when it likes.
class FakeHost final : public MCPHostProtocol {
public:
    struct Message {
        std::string selector; // "buildInfo", "setActivityConfig", …
        std::string argument; // the JSON text, "1"/"0" for a switch, else empty
        std::function<void(std::string)> replyText;
        std::function<void(bool)> replyBool;
    };

    std::vector<Message> messages;

    // Answers the newest message of that selector with a text.
    void answer(const std::string& selector, const std::string& text) {
        for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
            if (message->selector == selector) {
                message->replyText(text);
                return;
            }
        }
    }

    void handle(std::string line, Reply<std::optional<std::string>>) override { note("handle", line); }
    void permissions(Reply<std::string> reply) override { note("permissions", "", reply); }
    void buildInfo(Reply<std::string> reply) override { note("buildInfo", "", reply); }
    void setDebugMonitoring(bool enabled, Reply<bool> reply) override {
        messages.push_back({"setDebugMonitoring", enabled ? "1" : "0", nullptr, std::move(reply)});
    }
    void bodyLogging(Reply<std::string> reply) override { note("bodyLogging", "", reply); }
    void setBodyLogging(bool enabled, Reply<std::string> reply) override {
        note("setBodyLogging", enabled ? "1" : "0", reply);
    }
    void activityConfig(Reply<std::string> reply) override { note("activityConfig", "", reply); }
    void setActivityConfig(std::string json, Reply<std::string> reply) override {
        note("setActivityConfig", json, reply);
    }

private:
    void note(std::string selector, std::string argument, Reply<std::string> reply = nullptr) {
        messages.push_back({std::move(selector), std::move(argument), std::move(reply), nullptr});
    }
};

// Connections to a FakeHost. Each connect takes the next scripted outcome (by default a connection
// that offers the host); the test can then fail a connection as its transport would.
class FakeHostConnector final : public HostConnector {
public:
    struct Outcome {
        std::optional<std::string> failure; // connect fails with this description
        bool offersHost = true;
    };
    // What became of one connection.
    struct Record {
        HostConnection::ErrorHandler onError;
        bool invalidated = false;
        std::shared_ptr<MCPDebugSink> sink;  // what a monitoring connection offers the host
        std::function<void()> onInvalidated; // its report of an end it did not ask for
    };

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::deque<Outcome> script;
    std::vector<std::shared_ptr<Record>> connections;

    // Fails every call of the newest connection, as its transport reports an ended connection.
    void failNewest(const std::string& description) { connections.back()->onError(description); }

    std::variant<std::unique_ptr<HostConnection>, std::string> connect() override {
        return connectExporting(nullptr, nullptr);
    }
    std::variant<std::unique_ptr<HostConnection>, std::string>
    connectExporting(std::shared_ptr<MCPDebugSink> sink, std::function<void()> onInvalidated) override {
        Outcome outcome;
        if (!script.empty()) {
            outcome = script.front();
            script.pop_front();
        }
        if (outcome.failure) {
            return *outcome.failure;
        }
        auto record = std::make_shared<Record>();
        record->sink = std::move(sink);
        record->onInvalidated = std::move(onInvalidated);
        connections.push_back(record);
        return std::make_unique<Connection>(outcome.offersHost ? host : nullptr, record);
    }

private:
    class Connection final : public HostConnection {
    public:
        Connection(std::shared_ptr<FakeHost> host, std::shared_ptr<Record> record)
            : host_(std::move(host)), record_(std::move(record)) {}
        std::shared_ptr<MCPHostProtocol> hostProxy(ErrorHandler onError) override {
            record_->onError = std::move(onError);
            return host_;
        }
        void invalidate() override { record_->invalidated = true; }

    private:
        std::shared_ptr<FakeHost> host_;
        std::shared_ptr<Record> record_;
    };
};

} // namespace kestrio::TestSupport
