#pragma once

#include "KestrioMCPCore/Tools/Tool.h"
#include "Json/Json.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// A tool whose answer the test scripts. It declares the given argument names (each a string) and
// records the arguments of every call, so a test can tell whether and how it was reached.
class ScriptedTool final : public Tool {
public:
    using Body = std::function<std::string(const Json::Value& arguments)>;

    ScriptedTool(std::string name, std::vector<std::string> parameters, Body body)
        : name_(std::move(name)), body_(std::move(body)) {
        Json::Value properties = Json::Value::object();
        for (const std::string& parameter : parameters) {
            properties[parameter] = {{"type", "string"}, {"description", parameter}};
        }
        descriptor_ = {{"name", name_},
                       {"description", "Scripted test tool."},
                       {"inputSchema", {{"type", "object"}, {"properties", std::move(properties)}}}};
    }

    // A tool that always answers `text`.
    static std::shared_ptr<ScriptedTool> answering(std::string name, std::string text,
                                                   std::vector<std::string> parameters = {}) {
        return std::make_shared<ScriptedTool>(std::move(name), std::move(parameters),
                                              [text = std::move(text)](const Json::Value&) { return text; });
    }

    // Replaces the whole descriptor (for malformed or unwritable schemas).
    void setDescriptor(Json::Value descriptor) { descriptor_ = std::move(descriptor); }

    std::string name() const override { return name_; }
    Json::Value descriptor() const override { return descriptor_; }
    std::string call(const Json::Value& arguments) const override {
        calls_.push_back(arguments);
        return body_(arguments);
    }

    const std::vector<Json::Value>& calls() const { return calls_; }

private:
    std::string name_;
    Body body_;
    Json::Value descriptor_;
    mutable std::vector<Json::Value> calls_;
};

} // namespace kestrio::TestSupport
