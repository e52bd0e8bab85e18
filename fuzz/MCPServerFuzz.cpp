// One line through MCPServer::handleLine: whatever the bytes, the server answers one compact JSON
// object line or nothing, and never crashes, hangs or throws.

#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "Platform/Simulated/FakeClock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

using namespace kestrio;

// A tool whose behaviour is fixed by its Kind, so fuzzed calls can reach four kinds of tool
// result: a JSON object, a failure object, bare text, or a thrown exception.
class FuzzTool final : public Tool {
public:
    enum class Kind { echo, fail, plain, thrower };
    FuzzTool(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

    std::string name() const override { return name_; }
    Json::Value descriptor() const override {
        return {{"name", name_},
                {"description", "fuzz"},
                {"inputSchema",
                 {{"type", "object"},
                  {"properties", {{"text", {{"type", "string"}}}, {"count", {{"type", "integer"}}}}}}}};
    }
    // echo wraps the arguments back into an object, fail returns a fixed failure object, and plain
    // returns the text argument, or "plain" when it is absent.
    std::string call(const Json::Value& arguments) const override {
        switch (kind_) {
        case Kind::echo:
            return JSONText::from({{"ok", true}, {"arguments", arguments}});
        case Kind::fail:
            return R"({"ok":false,"error":"fuzz_failure"})";
        case Kind::plain:
            return arguments.value("text", std::string("plain"));
        case Kind::thrower:
            throw std::runtime_error("fuzz");
        }
        // Reached only if kind_ holds a value outside the enumeration, and then gives an empty
        // string.
        return {};
    }

private:
    std::string name_;
    Kind kind_;
};

// Built once, on the first call, and shared by every fuzz input, so any state the server keeps
// between lines carries over from one input to the next.
MCPServer& server() {
    static MCPServer instance = [] {
        ToolList tools = {
            std::make_shared<FuzzTool>("echo", FuzzTool::Kind::echo),
            std::make_shared<FuzzTool>("fail", FuzzTool::Kind::fail),
            std::make_shared<FuzzTool>("plain", FuzzTool::Kind::plain),
            std::make_shared<FuzzTool>("thrower", FuzzTool::Kind::thrower),
        };
        // Virtual time, so pauses and budgets cost nothing.
        const ToolContext context =
            ToolContext::forPlatform({.clock = std::make_shared<Platform::FakeClock>()});
        // Built from the list as it stands before the push, so its dispatch and declared
        // parameters come from the four fuzz tools.
        tools.push_back(std::make_shared<BatchTool>(context, 45.0, ToolListDispatch::dispatch(tools),
                                                    ToolListDispatch::declaredParameters(tools)));
        // The second argument always yields the same object, with userIdleMs set to 1.
        return MCPServer(std::move(tools), [] { return Json::Value{{"userIdleMs", 1}}; });
    }();
    return instance;
}

} // namespace

// Each input is used as one line of text, whatever its bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // No answer at all is accepted. An answer must parse as a JSON object and hold no newline, or
    // the run aborts so that the fuzzer records the input.
    const std::optional<std::string> answer = server().handleLine(line);
    if (answer) {
        const auto parsed = Json::parseContainer(*answer);
        if (!parsed || !parsed->is_object() || answer->find('\n') != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
