/*
 * Drives MCPServer one line at a time through handleLine and checks the JSON-RPC answer, or the
 * lack of one, for each case. The helpers build tools/call lines with id 5, build the matching
 * error envelopes, and collect the text items of a result. ScriptedTool stands in for real tools
 * and records the arguments of each call. The tests cover line parsing and its limits,
 * notifications, initialize's version choice and client recording, tools/list, routing and
 * argument checks in tools/call, and merging the header from the optional callback into results.
 * They also cover the JSONRPC writers and the parser beneath the server.
 */
#include "KestrioMCPCore/Server/MCPServer.h"

#include "KestrioMCPCore/Server/JSONRPC.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "KestrioMCPCore/Version/AppVersion.h"
#include "KestrioMCPCore/Version/BuildStamp.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/ScriptedTool.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrio;
using TestSupport::ScriptedTool;

namespace {

// The header returned by the activity callback in most tests; the server puts it under the
// userActivity key of tool results.
const Json::Value header = {{"userIdleMs", 1234}};

// A missing answer is recorded as a test failure and yields JSON null, so the calling test goes on
// and fails on its own checks.
Json::Value answerOf(MCPServer& server, std::string_view line) {
    const auto answer = server.handleLine(line);
    if (!answer) {
        ADD_FAILURE() << "no answer to " << line;
        return nullptr;
    }
    return Json::Value::parse(*answer);
}

// Uses id 5, the same id toolError writes, so a refusal can be compared with one whole envelope;
// the arguments default to an empty object.
Json::Value callLine(const std::string& tool, const Json::Value& arguments = Json::Value::object()) {
    return {{"jsonrpc", "2.0"},
            {"id", 5},
            {"method", "tools/call"},
            {"params", {{"name", tool}, {"arguments", arguments}}}};
}

Json::Value toolError(int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", 5}, {"error", {{"code", code}, {"message", message}}}};
}

// The texts of a tools/call answer's content items.
std::vector<std::string> contentTexts(const Json::Value& answer) {
    std::vector<std::string> texts;
    // A result must have exactly one key, content, so any extra key next to content fails here.
    EXPECT_EQ(answer["result"].size(), 1u) << "a result holds only its content";
    for (const Json::Value& item : answer["result"]["content"]) {
        EXPECT_EQ(item["type"], "text");
        // Every item must be a text item, and the texts are kept in content order.
        texts.push_back(item["text"]);
    }
    return texts;
}

} // namespace

// One server with no tools answers every case in turn, so the cases also show that a bad line
// leaves the server able to answer the next one.
TEST(MCPServerProtocol, AnswersEachLineByTheProtocolRules) {
    struct Case {
        std::string line;
        std::optional<Json::Value> answer; // nothing: no answer is due
    };
    const Json::Value parseError = {
        {"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "parse error"}}}};
    const auto pong = [](Json::Value id) {
        return Json::Value{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"result", Json::Value::object()}};
    };
    // A ping of exactly `values` values: the object, "id", "method", "p" and the zeros in "p".
    const auto pingOfValues = [](std::size_t values) {
        // Zeros are added from index 4 onward. For values = 6 this gives "0,0": the object, the
        // id, the method and p count four values, and the two zeros make six.
        std::string zeros;
        for (std::size_t index = 4; index < values; ++index) {
            zeros += index == 4 ? "0" : ",0";
        }
        return R"({"id":1,"method":"ping","p":[)" + zeros + "]}";
    };
    // A missing or wrong jsonrpc field and extra keys are tolerated, and an id of any type is
    // echoed back. A line without an id, any notifications/ method even when it has an id, and a
    // blank line all get no answer. Anything that is not one object with a string method gets a
    // parse error with a null id. This includes too many values, numbers outside double range,
    // nesting 513 or more levels deep, and leading 0xFF 0xFE bytes. Methods match
    // case-sensitively, so Ping and the empty method give -32601.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", pong(1)},
        {pingOfValues(Json::maxReceivedValues), pong(1)},
        {pingOfValues(Json::maxReceivedValues + 1), parseError},
        {R"({"id":1,"method":"ping"})", pong(1)},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping","extra":[1,2]})", pong(1)},
        {" \t{\"id\":1,\"method\":\"ping\"}\r\n", pong(1)},
        {R"({"id":null,"method":"ping"})", pong(nullptr)},
        {R"({"id":"a/b","method":"ping"})", pong("a/b")},
        {R"({"id":1.5,"method":"ping"})", pong(1.5)},
        {R"({"id":{"deep":[1,{"x":null}]},"method":"ping"})", pong({{"deep", {1, {{"x", nullptr}}}}})},
        {R"({"method":"ping"})", std::nullopt},
        {R"({"id":1,"method":"notifications/initialized"})", std::nullopt},
        {R"({"id":1,"method":"notifications/cancelled","params":{"requestId":1}})", std::nullopt},
        {R"({"method":"notifications/initialized"})", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"\r", std::nullopt},
        {"\xE2\x80\xA8\xC2\xA0", std::nullopt}, // Unicode white space only
        {"hello world", parseError},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", parseError},
        {"42", parseError},
        {R"("ping")", parseError},
        {R"({"id":1})", parseError},
        {R"({"id":1,"method":5})", parseError},
        {R"({"id":1,"method":null})", parseError},
        {R"({"id":1,"method":"ping")", parseError},
        {R"({"id":1,"method":"ping","n":1e999})", parseError},
        {R"({"id":1,"method":"ping","n":-1e400})", parseError},
        {std::string(100000, '[') + std::string(100000, ']'), parseError},
        {R"({"id":1,"method":"ping","p":)" + std::string(513, '[') + std::string(513, ']') + "}", parseError},
        {"\xFF\xFE{\"id\":1,\"method\":\"ping\"}", parseError},
        {R"({"id":7,"method":"Ping"})",
         Json::Value{{"jsonrpc", "2.0"},
                     {"id", 7},
                     {"error", {{"code", -32601}, {"message", "method not found: Ping"}}}}},
        {R"({"id":7,"method":""})",
         Json::Value{{"jsonrpc", "2.0"},
                     {"id", 7},
                     {"error", {{"code", -32601}, {"message", "method not found: "}}}}},
        // A line is text: a stray byte becomes U+FFFD and the message is still read.
        {"{\"id\":7,\"method\":\"pi\xFFng\"}",
         Json::Value{{"jsonrpc", "2.0"},
                     {"id", 7},
                     {"error", {{"code", -32601}, {"message", "method not found: pi\xEF\xBF\xBDng"}}}}},
        {"{\"id\":\"\xC3\",\"method\":\"ping\"}", pong("\xEF\xBF\xBD")},
    };
    MCPServer server({});
    for (const Case& c : cases) {
        const auto answer = server.handleLine(c.line);
        // Only the first 80 characters are printed, because some lines are 200000 bytes long.
        ASSERT_EQ(answer.has_value(), c.answer.has_value()) << c.line.substr(0, 80);
        if (answer) {
            // The answers are compared as parsed JSON, so key order does not matter; the raw text
            // is then checked for newlines.
            EXPECT_EQ(Json::Value::parse(*answer), *c.answer) << c.line.substr(0, 80);
            EXPECT_EQ(answer->find('\n'), std::string::npos) << "answers are single compact lines";
        }
    }
}

TEST(MCPServerProtocol, NotificationsRunNothing) {
    const auto tool = ScriptedTool::answering("echo", "{}");
    MCPServer server({tool});
    // A tools/call without an id is a notification, so the tool is never run; an initialize
    // without an id likewise records no clientInfo.
    EXPECT_FALSE(server.handleLine(R"({"method":"tools/call","params":{"name":"echo"}})"));
    EXPECT_FALSE(server.handleLine(R"({"method":"initialize","params":{"clientInfo":{"name":"ghost"}}})"));
    EXPECT_TRUE(tool->calls().empty());
    EXPECT_FALSE(server.clientInfo());
}

TEST(MCPServerInitialize, AnswersTheVersionServerInfoAndInstructions) {
    MCPServer server({});
    const Json::Value answer = answerOf(
        server,
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
    EXPECT_EQ(answer["id"], 0);
    const Json::Value& result = answer["result"];
    // Exactly four keys: protocolVersion, capabilities, serverInfo and instructions.
    EXPECT_EQ(result.size(), 4u);
    // A supported requested version is echoed back.
    EXPECT_EQ(result["protocolVersion"], "2024-11-05");
    // Only the tools capability is advertised, and its value is an empty object.
    EXPECT_EQ(result["capabilities"], (Json::Value{{"tools", Json::Value::object()}}));
    EXPECT_EQ(
        result["serverInfo"],
        (Json::Value{{"name", "kestrio-mcp"}, {"version", "0.2.44"}, {"buildId", BuildStamp::buildId}}));
    EXPECT_EQ(result["instructions"], "Zelvo's Kestrio MCP Server - Computer Control for MacOS: Use to "
                                      "inspect, understand, and control/interact with the user interface "
                                      "hierarchy of any app on this user's computer. Start with "
                                      "`app(\"Terminal\", window: \"My projects\")` to inspect an app by "
                                      "name (or bundle ID, process ID or window title) and optionally "
                                      "include the `window` parameter to get details and references to "
                                      "individual elements with which you can interact.");
    // Only the build ID's length is pinned, not its value, so a new stamp still passes.
    EXPECT_EQ(BuildStamp::buildId.size(), 39u);
}

TEST(MCPServerInitialize, ChoosesTheVersionAndRecordsTheClient) {
    struct Case {
        std::string params;
        std::string version;
        std::optional<std::string> clientInfo;
    };
    // Each case runs after a first initialize that set clientInfo to "before 1".
    const Case cases[] = {
        {R"({"protocolVersion":"2025-03-26"})", "2025-03-26", "before 1"},
        {R"({"protocolVersion":"2025-06-18"})", "2025-06-18", "before 1"},
        {R"({"protocolVersion":"2099-01-01"})", "2025-06-18", "before 1"},
        {R"({"protocolVersion":20241105})", "2025-06-18", "before 1"},
        {R"([1,2])", "2025-06-18", "before 1"},
        {R"({"clientInfo":{"name":"claude","version":"1.2"}})", "2025-06-18", "claude 1.2"},
        {R"({"clientInfo":{"name":"claude"}})", "2025-06-18", "claude"},
        {R"({"clientInfo":{"version":"3"}})", "2025-06-18", "3"},
        {R"({"clientInfo":{"name":"","version":""}})", "2025-06-18", " "},
        {R"({"clientInfo":{"version":3}})", "2025-06-18", std::nullopt},
        {R"({"clientInfo":{}})", "2025-06-18", std::nullopt},
        {R"({"clientInfo":{"name":""}})", "2025-06-18", std::nullopt},
        {R"({"clientInfo":"claude"})", "2025-06-18", "before 1"},
    };
    // Each case gets a fresh server, primed by an initialize with name "before" and version "1",
    // so the case shows which params replace clientInfo and which leave it as it was.
    for (const Case& c : cases) {
        MCPServer server({});
        answerOf(server,
                 R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"before","version":"1"}}})");
        const Json::Value answer =
            answerOf(server, R"({"id":2,"method":"initialize","params":)" + c.params + "}");
        // An unknown or non-string protocolVersion, or params that are not an object, fall back to
        // the same default version.
        EXPECT_EQ(answer["result"]["protocolVersion"], c.version) << c.params;
        // clientInfo is the name and version joined by one space, or either one alone. An empty
        // name with an empty version still gives a single space. A lone empty name, a non-string
        // version or an empty object clear it to nullopt. A clientInfo that is not an object keeps
        // the earlier value.
        EXPECT_EQ(server.clientInfo(), c.clientInfo) << c.params;
    }
}

TEST(MCPServerToolsList, ListsDescriptorsInOrder) {
    const auto a = ScriptedTool::answering("zeta", "", {"x"});
    const auto b = ScriptedTool::answering("alpha", "");
    MCPServer server({a, b});
    // Descriptors are listed in the order the tools were given, not sorted by name: zeta comes
    // before alpha.
    EXPECT_EQ(answerOf(server, R"({"id":1,"method":"tools/list"})")["result"],
              (Json::Value{{"tools", {a->descriptor(), b->descriptor()}}}));
    MCPServer empty({});
    EXPECT_EQ(answerOf(empty, R"({"id":1,"method":"tools/list"})")["result"],
              (Json::Value{{"tools", Json::Value::array()}}));
}

TEST(MCPServerToolsList, AnUnwritableDescriptorGivesTheEncodeFailureLine) {
    const auto tool = ScriptedTool::answering("bad", "");
    // A NaN cannot be written as JSON, so writing the answer fails.
    tool->setDescriptor({{"name", "bad"}, {"weight", std::nan("")}});
    MCPServer server({tool});
    const auto answer = server.handleLine(R"({"id":1,"method":"tools/list"})");
    ASSERT_TRUE(answer);
    // The whole answer becomes the fixed encode-failure line: null id and code -32603, whatever
    // the request's id was.
    EXPECT_EQ(*answer, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"encode failed"}})");
    EXPECT_EQ(answer->size(), 77u);
}

TEST(MCPServerToolsList, AThrowingDescriptorCostsOneAnswerOnly) {
    class BrokenTool final : public Tool {
    public:
        std::string name() const override { return "broken"; }
        Json::Value descriptor() const override { throw std::runtime_error("no schema"); }
        std::string call(const Json::Value&) const override { return "{}"; }
    };
    MCPServer server({std::make_shared<BrokenTool>()});
    // The exception from descriptor() is caught and answered with the encode-failure line instead
    // of ending handleLine.
    EXPECT_EQ(server.handleLine(R"({"id":1,"method":"tools/list"})"),
              std::string(JSONRPC::encodeFailureLine));
    EXPECT_EQ(server.handleLine(callLine("broken").dump()), std::string(JSONRPC::encodeFailureLine));
    // Later lines are still answered with their own ids after both failures.
    EXPECT_EQ(answerOf(server, R"({"id":2,"method":"ping"})")["id"], 2);
}

TEST(MCPServerToolsCall, RefusesCallsItCannotRoute) {
    const auto tool = ScriptedTool::answering("echo", "{}", {"ref"});
    MCPServer server({tool});
    struct Case {
        Json::Value params;
        std::string message;
    };
    // Params that are not an object, or that lack a string name, give "missing tool name". A
    // string name that matches no tool exactly, even only in case, gives "unknown tool: " followed
    // by the name. Both use -32602, and the tool is never run.
    const Case cases[] = {
        {Json::Value::object(), "missing tool name"}, {Json::Value::array({"echo"}), "missing tool name"},
        {{{"name", 3}}, "missing tool name"},         {{{"tool", "echo"}}, "missing tool name"},
        {{{"name", ""}}, "unknown tool: "},           {{{"name", "Echo"}}, "unknown tool: Echo"},
    };
    for (const Case& c : cases) {
        const Json::Value line = {{"id", 5}, {"method", "tools/call"}, {"params", c.params}};
        EXPECT_EQ(answerOf(server, line.dump()), toolError(-32602, c.message)) << c.params;
    }
    EXPECT_TRUE(tool->calls().empty());
}

TEST(MCPServerToolsCall, RefusesUndeclaredArgumentNamesWithTheRejection) {
    const auto tool = ScriptedTool::answering("press", "{}", {"ref"});
    MCPServer server({tool});
    // Argument names are matched case-sensitively against the declared ones, so Ref is refused and
    // ref is suggested.
    const Json::Value answer = answerOf(server, callLine("press", {{"Ref", "e1"}}).dump());
    const std::string howToFix = "`press` has no `Ref` parameter \u2014 did you mean `ref`?";
    EXPECT_EQ(answer["error"]["code"], -32602);
    EXPECT_EQ(answer["error"]["message"], howToFix);
    // The error data repeats the refusal in structured form: the unknown names, the accepted
    // names, a suggestion for each unknown name, and the same howToFix text as the message.
    EXPECT_EQ(answer["error"]["data"], (Json::Value{{"ok", false},
                                                    {"error", "unknown_parameter"},
                                                    {"tool", "press"},
                                                    {"unknownParameters", {"Ref"}},
                                                    {"acceptedParameters", {"ref"}},
                                                    {"didYouMean", {{"Ref", "ref"}}},
                                                    {"howToFix", howToFix}}));
    EXPECT_EQ(answer["id"], 5);
    // The refusal comes before the tool runs.
    EXPECT_TRUE(tool->calls().empty());
}

TEST(MCPServerToolsCall, PassesArgumentsOrAnEmptyObject) {
    const auto tool = ScriptedTool::answering("echo", "done", {"ref"});
    MCPServer server({tool});
    // Only an object arguments value is passed through; an array, a null, or no arguments key at
    // all reach the tool as an empty object.
    for (const char* arguments :
         {R"("arguments":{"ref":null})", R"("arguments":[1])", R"("arguments":null)", R"("other":1)"}) {
        answerOf(server,
                 std::string(R"({"id":1,"method":"tools/call","params":{"name":"echo",)") + arguments + "}}");
    }
    ASSERT_EQ(tool->calls().size(), 4u);
    // A declared name with a null value is passed on as given.
    EXPECT_EQ(tool->calls()[0], (Json::Value{{"ref", nullptr}}));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(tool->calls()[i], Json::Value::object());
    }
}

TEST(MCPServerToolsCall, MergesTheActivityHeaderIntoResults) {
    struct Case {
        std::string tool;
        std::string text;
        std::vector<std::string> content;
    };
    // The expected second content item when a tool's text is not a JSON object: the header alone,
    // under userActivity.
    const std::string headerOnly = JSONText::from({{"userActivity", header}});
    // A JSON object result gets userActivity added, replacing any value the tool set, and is
    // rewritten with its keys sorted, as {"b":1,"a":2} shows. Any other text, including JSON
    // arrays, null and the empty string, is kept verbatim and followed by a header-only item. The
    // result of check_user_activity is left untouched.
    const Case cases[] = {
        {"json", R"({"b":1,"a":2})", {JSONText::from({{"a", 2}, {"b", 1}, {"userActivity", header}})}},
        {"json",
         R"({"ok":true,"userActivity":"mine"})",
         {JSONText::from({{"ok", true}, {"userActivity", header}})}},
        {"json", "{}", {JSONText::from({{"userActivity", header}})}},
        {"text", "0.2.44 (46)", {"0.2.44 (46)", headerOnly}},
        {"text", "[1,2]", {"[1,2]", headerOnly}},
        {"text", "null", {"null", headerOnly}},
        {"text", "", {"", headerOnly}},
        {"check_user_activity", R"({"userIdleMs":5})", {R"({"userIdleMs":5})"}},
    };
    for (const Case& c : cases) {
        // The same tool is also served without a header callback; then the tool's text comes back
        // unchanged as a single item.
        MCPServer server({ScriptedTool::answering(c.tool, c.text)}, [] { return header; });
        EXPECT_EQ(contentTexts(answerOf(server, callLine(c.tool).dump())), c.content) << c.text;
        MCPServer bare({ScriptedTool::answering(c.tool, c.text)});
        EXPECT_EQ(contentTexts(answerOf(bare, callLine(c.tool).dump())), std::vector<std::string>{c.text})
            << c.text;
    }
}

TEST(MCPServerToolsCall, ReadsTheHeaderAfterTheToolReturns) {
    int calls = 0;
    const auto tool =
        std::make_shared<ScriptedTool>("count", std::vector<std::string>{}, [&](const Json::Value&) {
            ++calls;
            return std::string("{}");
        });
    // The callback reads calls after the tool has run, so it reports 1; if the header were taken
    // before the call, it would report 0.
    MCPServer server({tool}, [&] { return Json::Value{{"callsSeen", calls}}; });
    const auto texts = contentTexts(answerOf(server, callLine("count").dump()));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Json::Value::parse(texts[0])["userActivity"]["callsSeen"], 1);
}

TEST(MCPServerToolsCall, ReachesTheFirstOfTwoToolsWithOneName) {
    // When two tools share a name, the first one in the list is called.
    MCPServer server({ScriptedTool::answering("dup", "first"), ScriptedTool::answering("dup", "second")});
    EXPECT_EQ(contentTexts(answerOf(server, callLine("dup").dump())), std::vector<std::string>{"first"});
}

TEST(MCPServerToolsCall, AThrowingToolAnswersAnErrorAndTheConnectionGoesOn) {
    const auto thrower = std::make_shared<ScriptedTool>(
        "boom", std::vector<std::string>{},
        [](const Json::Value&) -> std::string { throw std::logic_error("x"); });
    MCPServer server({thrower}, [] { return header; });
    const auto texts = contentTexts(answerOf(server, callLine("boom").dump()));
    ASSERT_EQ(texts.size(), 1u);
    const Json::Value result = Json::Value::parse(texts[0]);
    // The exception does not become a JSON-RPC error. The result text becomes an internal_error
    // object with ok false and a howToFix string, and the header is still merged into it.
    EXPECT_EQ(result["error"], "internal_error");
    EXPECT_EQ(result["ok"], false);
    EXPECT_TRUE(result["howToFix"].is_string());
    EXPECT_EQ(result["userActivity"], header);
    // The server keeps answering after the throw.
    EXPECT_EQ(answerOf(server, R"({"id":9,"method":"ping"})")["id"], 9);
}

TEST(MCPServerToolsCall, InvalidUTF8InAResultIsRepairedNotLost) {
    struct Case {
        std::string text;
        std::vector<std::string> content;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // A truncated two-byte sequence in plain text and a stray 0xFF inside a JSON string are both
    // replaced by U+FFFD. The JSON case still parses as an object and gets the header merged,
    // instead of becoming the encode-failure line.
    const Case cases[] = {
        {"caf\xC3", {"caf" + fffd, JSONText::from({{"userActivity", header}})}},
        {"{\"name\":\"a\xFF"
         "b\"}",
         {JSONText::from({{"name", "a" + fffd + "b"}, {"userActivity", header}})}},
    };
    for (const Case& c : cases) {
        MCPServer server({ScriptedTool::answering("t", c.text)}, [] { return header; });
        const auto answer = server.handleLine(callLine("t").dump());
        ASSERT_TRUE(answer);
        EXPECT_NE(*answer, JSONRPC::encodeFailureLine);
        EXPECT_EQ(contentTexts(Json::Value::parse(*answer)), c.content);
    }
}

TEST(MCPServerToolsCall, AnUnwritableHeaderKeepsTheToolsResult) {
    const Json::Value badHeader = {{"userIdleMs", std::nan("")}};
    // merged gives no value when the header cannot be written; the server then keeps the tool's
    // own text and adds a content item of null.
    EXPECT_FALSE(MCPServer::merged(R"({"ok":true})", badHeader));
    MCPServer server({ScriptedTool::answering("t", R"({"ok":true})")}, [&] { return badHeader; });
    EXPECT_EQ(contentTexts(answerOf(server, callLine("t").dump())),
              (std::vector<std::string>{R"({"ok":true})", "null"}));
}

TEST(MCPServerLines, ATenMegabyteLineIsAnswered) {
    const auto echo =
        std::make_shared<ScriptedTool>("echo", std::vector<std::string>{"text"}, [](const Json::Value& args) {
            return JSONText::from({{"length", args["text"].get<std::string>().size()}});
        });
    MCPServer server({echo}, [] { return header; });
    // Ten mebibytes of x sit in one argument string; the tool returns only the length, so the
    // answer stays small.
    const std::size_t size = 10 * 1024 * 1024;
    const std::string line =
        R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"text":")" +
        std::string(size, 'x') + R"("}}})";
    const auto texts = contentTexts(answerOf(server, line));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Json::Value::parse(texts[0])["length"], size);
}

TEST(MCPServerLines, AMisnamedHugeArgumentIsRefusedQuickly) {
    MCPServer server({ScriptedTool::answering("t", "{}", {"ref"})});
    // An undeclared argument name one mebibyte long is still refused with -32602 before the tool
    // runs.
    const Json::Value answer = answerOf(server, callLine("t", {{std::string(1024 * 1024, 'r'), 1}}).dump());
    EXPECT_EQ(answer["error"]["code"], -32602);
}

TEST(MCPServerLines, ServesABatchOverItsTools) {
    const auto clock = std::make_shared<Platform::FakeClock>();
    ToolList tools = {ScriptedTool::answering("ok", R"({"ok":true})")};
    // The batch routes its steps through a ToolListDispatch built from this tool list and checks
    // their arguments against its declared parameters, so steps do not go through handleLine.
    tools.push_back(std::make_shared<BatchTool>(
        ToolContext::forPlatform(TestSupport::TestPlatform(clock).services()), 45.0,
        ToolListDispatch::dispatch(tools), ToolListDispatch::declaredParameters(tools)));
    MCPServer server(tools, [] { return header; });
    const Json::Value answer =
        answerOf(server, callLine("batch", {{"steps", {{{"tool", "ok"}}, {{"tool", "ok"}}}}}).dump());
    const auto texts = contentTexts(answer);
    ASSERT_EQ(texts.size(), 1u);
    const Json::Value envelope = Json::Value::parse(texts[0]);
    EXPECT_EQ(envelope["ok"], true);
    EXPECT_EQ(envelope["userActivity"], header);
    // Steps do not pass through the server: no header inside a step's result.
    EXPECT_EQ(envelope["results"][0]["result"], (Json::Value{{"ok", true}}));
    // The batch's own argument names are checked by the server first.
    EXPECT_EQ(answerOf(server, callLine("batch", {{"Timeout", 3}}).dump())["error"]["message"],
              "`batch` has no `Timeout` parameter \u2014 did you mean `timeout`?");
}

TEST(JSONRPCWriters, WriteCompactEnvelopesOrTheEncodeFailureLine) {
    // A missing id is written as JSON null.
    EXPECT_EQ(Json::Value::parse(JSONRPC::responseData(std::nullopt, {{"a", 1}})),
              (Json::Value{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", {{"a", 1}}}}));
    EXPECT_EQ(Json::Value::parse(JSONRPC::errorData("x", -32601, "m", Json::Value{{"d", true}})),
              (Json::Value{{"jsonrpc", "2.0"},
                           {"id", "x"},
                           {"error", {{"code", -32601}, {"message", "m"}, {"data", {{"d", true}}}}}}));
    // A non-finite number in the result or in the error data makes the writers return the fixed
    // encode-failure line.
    EXPECT_EQ(JSONRPC::responseData(1, {{"x", std::nan("")}}), JSONRPC::encodeFailureLine);
    EXPECT_EQ(JSONRPC::errorData(1, 1, "m", Json::Value{{"x", INFINITY}}), JSONRPC::encodeFailureLine);
    // Output is compact with keys sorted, and a forward slash in a string is escaped as \/.
    EXPECT_EQ(JSONRPC::responseData(1, {{"path", "/a b"}}),
              R"({"id":1,"jsonrpc":"2.0","result":{"path":"\/a b"}})");
}

TEST(JSONRPCParse, ReadsIdMethodAndParams) {
    const auto request = JSONRPC::parse(R"({"id":null,"method":"m","params":[1]})");
    ASSERT_TRUE(request);
    // An explicit null id makes a request, not a notification; only an absent id makes a
    // notification.
    EXPECT_EQ(request->id, Json::Value(nullptr));
    EXPECT_FALSE(request->isNotification());
    // Array params are not kept; they become an empty object, so handlers only ever see object
    // params.
    EXPECT_EQ(request->params, Json::Value::object());
    const auto notification = JSONRPC::parse(R"({"method":"m","params":{"a":1}})");
    ASSERT_TRUE(notification);
    EXPECT_TRUE(notification->isNotification());
    EXPECT_EQ(notification->params, (Json::Value{{"a", 1}}));
}
