#pragma once

#include "InputKit/SyntheticInput.h"
#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrio {

// What the five input tools (click_point, scroll, key, hover, drag) share: the permission gate, the
// "observe" option with its settle report, and their fixed answers. A call checks, in this order, the
// permission to post events (before any argument is read), the tool's own arguments, then, only when
// "observe" is exactly "settle", the settle hook, the pid's presence and its range, and last the
// posting itself. Failures are answers, never exceptions.
//
// Calls run synchronously on the caller's thread and block it for the gesture's pauses and the
// settle's waits. The tools hold no lock; serialising input across connections is the caller's.
class InputTool : public Tool {
public:
    // What the settle hook saw of the observed app's interface around the gesture.
    struct SettleReport {
        bool quiesced = false;
        std::int64_t settledAfterMs = 0;
        ElementDiff diff{};
        bool diffPartial = false;
    };
    // Runs `action` exactly once, between its before and after looks at the interface of the app of
    // `pid`, and reports what changed.
    using SettleHook = std::function<SettleReport(std::int32_t pid, const std::function<void()>& action)>;
    // Whether this process may post synthetic events; callable from any thread.
    using CanPostEvents = std::function<bool()>;

    // What every input tool of a connection is built on.
    struct Shared {
        // The process's one synthetic input; null when the platform cannot post events.
        std::shared_ptr<SyntheticInput> input;
        // Empty: no permission.
        CanPostEvents canPostEvents;
        // Empty: "observe": "settle" answers "settle_unavailable".
        SettleHook settle;
    };

    std::string name() const final { return name_; }
    std::string call(const Json::Value& arguments) const final;

protected:
    // The gesture the arguments ask for: the keys its answer echoes, and how to post it.
    struct Gesture {
        Json::Value echo;
        std::function<bool(SyntheticInput&)> post;
    };
    using Reading = std::variant<Gesture, std::string>;

    static constexpr std::string_view missingCoordinates = "missing_coordinates";

    InputTool(std::string name, Shared shared) : name_(std::move(name)), shared_(std::move(shared)) {}

    // The gesture, or the text that refuses the arguments (a ToolError's compact text).
    virtual Reading read(const Json::Value& arguments) const = 0;

    // The tool's descriptor: its own parameters followed by "observe" and "pid".
    static Json::Value descriptorOf(std::string_view name, std::string_view description, ToolSchema schema);
    // A JSON number that is not a boolean, as a double; nothing for anything else.
    static std::optional<double> number(const Json::Value& arguments, std::string_view name);
    // Truncated toward zero and saturated to the 64-bit range.
    static std::int64_t truncated(double value);

private:
    std::string postedResult(const Json::Value& arguments, const Gesture& gesture) const;

    std::string name_;
    Shared shared_;
};

} // namespace kestrio
