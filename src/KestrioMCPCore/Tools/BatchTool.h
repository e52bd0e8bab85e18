#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "Platform/Clock.h"
#include "Json/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// `batch`: several tool calls of one connection in one request, strictly in order, under one time
// budget, answered as one envelope with a record per step. Steps are dispatched by name over the
// connection's tool list as it stood before the batch was added, so they bypass the server (and its
// activity header) and any defer wrapper: the batch waits for the user once for all of them.
class BatchTool final : public Tool {
public:
    using Dispatch = ToolListDispatch::Dispatch;
    using DeclaredParameters = ToolListDispatch::DeclaredParameters;

    // Times the batch on the context's clock.
    BatchTool(const ToolContext& context, double overallBudget, Dispatch dispatch,
              DeclaredParameters declaredParameters);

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
