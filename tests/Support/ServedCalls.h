#pragma once

#include "Support/SpawnedProgram.h"
#include "Json/Json.h"

#include <cstdint>
#include <map>
#include <string>

// Tool calls as an MCP client makes them, and the text of their answers: for the tests and
// benchmarks that run the built programs.
namespace kestrio::TestSupport {

inline std::string toolCallLine(int id, const std::string& tool, const Json::Value& arguments) {
    const Json::Value line = {{"jsonrpc", "2.0"},
                              {"id", id},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}};
    return line.dump() + "\n";
}

// The parsed text of an answer to a tool call; null for an error answer or none at all.
inline Json::Value toolTextOf(const std::string& line) {
    const Json::Value answer = Json::parseContainer(line).value_or(Json::Value());
    // Looked up by pointer, which finds nothing in an error answer or in none at all, where [] on a const
    // value would throw or read past the end.
    const Json::Value::json_pointer textAt("/result/content/0/text");
    return answer.contains(textAt) && answer.at(textAt).is_string()
               ? Json::parseContainer(answer.at(textAt).get<std::string>()).value_or(Json::Value())
               : nullptr;
}

// The parsed text of the answer to one call through the program; null when there is none.
inline Json::Value toolText(SpawnedProgram& program, int id, const std::string& tool,
                            const Json::Value& arguments) {
    return program.write(toolCallLine(id, tool, arguments)) ? toolTextOf(program.readLine()) : nullptr;
}

// The pids of the apps in an answer of list_running_apps, by name.
inline std::map<std::string, std::int64_t> runningPids(const Json::Value& apps) {
    std::map<std::string, std::int64_t> pids;
    for (const Json::Value& app : apps) {
        pids[app.value("name", "")] = app.value("pid", std::int64_t{0});
    }
    return pids;
}

// Fills the demo text editor's text area with `text` through the program (calls 1 to 3): its
// reference, or "" when that failed.
inline std::string fillEditorText(SpawnedProgram& program, const std::string& text) {
    // 0 when the editor is not running.
    const std::int64_t editor =
        runningPids(toolText(program, 1, "list_running_apps", Json::Value::object()))["Text Editor"];
    const Json::Value found =
        toolText(program, 2, "find_elements", {{"pid", editor}, {"role", "AXTextArea"}});
    const std::string ref = found.is_object() ? found["matches"][0].value("ref", "") : "";
    const Json::Value changed = toolText(program, 3, "change_text", {{"ref", ref}, {"value", text}});
    return !ref.empty() && changed.is_object() && changed.value("ok", false) ? ref : "";
}

} // namespace kestrio::TestSupport
