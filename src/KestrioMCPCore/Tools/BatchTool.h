#pragma once

#include "Json/Json.h"
#include "KestrioMCPCore/Tools/Tool.h"
#include "Platform/Clock.h"
#include "Platform/Services.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrio {

// `batch`: several tool calls of one connection in one request, strictly in order, under one time
// budget, answered as one envelope with a record per step. Steps are dispatched by name over the
// connection's tool list as it stood before the batch was added, so they bypass the server (and its
// activity header) and any defer wrapper: the batch waits for the user once for all of them.
class BatchTool final : public Tool {
public:
    // Runs the named tool with the arguments and answers its result text unchanged; never throws.
    using Dispatch = std::function<std::string(const std::string& toolName, const Json::Value& arguments)>;
    // The named tool's declared argument names, or nothing when no tool bears the name.
    using DeclaredParameters = std::function<std::optional<std::set<std::string>>(const std::string& toolName)>;

    BatchTool(double overallBudget, Dispatch dispatch, DeclaredParameters declaredParameters,
              std::shared_ptr<Platform::Clock> clock = Platform::processServices().clock);

    std::string name() const override;
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // True when a result reports a failure: a non-null "error", "success": false or "ok": false. Plain
    // text counts as success.
    static bool stepFailed(std::string_view resultText);

    double overallBudget() const { return overallBudget_; }

private:
    Dispatch dispatch_;
    DeclaredParameters declaredParameters_;
    double overallBudget_;
    std::shared_ptr<Platform::Clock> clock_;
};

} // namespace kestrio
