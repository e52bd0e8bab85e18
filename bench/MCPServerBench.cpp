// The server's hot paths: a ping line, a tools/call of a trivial tool with the activity header merged,
// and tools/list of the connection's tool list; and the assembly of a connection's full server, which
// the host runs for every connection it accepts (at most 2 ms).

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "Platform/Posix/PosixServices.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrio;

class TrivialTool final : public Tool {
public:
    std::string name() const override { return "trivial"; }
    Json::Value descriptor() const override {
        return {
            {"name", "trivial"},
            {"description", "Answers a fixed object."},
            {"inputSchema",
             {{"type", "object"}, {"properties", {{"ref", {{"type", "string"}, {"description", "r"}}}}}}}};
    }
    std::string call(const Json::Value&) const override { return R"({"ok":true,"ref":"e6","value":"42"})"; }
};

Json::Value activityHeader() {
    return {{"mouseIdleMs", 1520},
            {"keyboardIdleMs", 830},
            {"combinedIdleMs", 830},
            {"userIdleMs", 830},
            {"mayReflectOwnInput", false}};
}

// The connection's list as every program assembles it, on this machine's own platform.
ToolList connectionTools() {
    const HostContext host(Platform::posixServices());
    return makeFullServer(host).tools();
}

void makeFullServerAssembly(benchmark::State& state) {
    const HostContext host(Platform::posixServices());
    for (auto _ : state) {
        MCPServer server = makeFullServer(host);
        benchmark::DoNotOptimize(&server);
    }
}
BENCHMARK(makeFullServerAssembly)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void handleLinePing(benchmark::State& state) {
    MCPServer server(connectionTools(), activityHeader);
    const std::string line = R"({"jsonrpc":"2.0","id":17,"method":"ping"})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.handleLine(line));
    }
}
BENCHMARK(handleLinePing)->Repetitions(5)->ReportAggregatesOnly(true);

void toolsCallTrivialWithHeader(benchmark::State& state) {
    ToolList tools = connectionTools();
    tools.insert(tools.begin(), std::make_shared<TrivialTool>());
    MCPServer server(tools, activityHeader);
    const std::string line =
        R"({"jsonrpc":"2.0","id":18,"method":"tools/call","params":{"name":"trivial","arguments":{"ref":"e6"}}})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.handleLine(line));
    }
}
BENCHMARK(toolsCallTrivialWithHeader)->Repetitions(5)->ReportAggregatesOnly(true);

void toolsList(benchmark::State& state) {
    MCPServer server(connectionTools(), activityHeader);
    const std::string line = R"({"jsonrpc":"2.0","id":19,"method":"tools/list"})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.handleLine(line));
    }
}
BENCHMARK(toolsList)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
