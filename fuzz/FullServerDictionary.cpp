// Writes FullServerFuzz's dictionary from the tools themselves: the JSON-RPC methods and members the
// server reads, then every tool's name and, from its input schema, every argument name and allowed
// value, nested ones included. It fails, and the fuzz build with it, when a tool has no seed that calls
// it, so every tool the server lists stays reached.
//     kestrio_fuzz_dictionary <seeds folder> <dictionary to write>

#include "DemoFullServer.h"
#include "Json/Json.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace kestrio;

// What MCPServer reads of a request, and the methods it answers.
constexpr const char* requestMembers[] = {"jsonrpc",   "2.0",  "id",      "method",          "params",
                                          "arguments", "name", "version", "protocolVersion", "clientInfo"};
constexpr const char* methods[] = {
    "initialize", "notifications/initialized", "notifications/cancelled", "tools/list", "tools/call", "ping"};

// Every property name and allowed value of a schema, nested ones included.
void collectWords(const Json::Value& schema, std::set<std::string>& words) {
    if (!schema.is_object()) {
        return;
    }
    if (const auto properties = schema.find("properties");
        properties != schema.end() && properties->is_object()) {
        for (const auto& [name, property] : properties->items()) {
            words.insert(name);
            collectWords(property, words);
        }
    }
    if (const auto items = schema.find("items"); items != schema.end()) {
        collectWords(*items, words);
    }
    if (const auto values = schema.find("enum"); values != schema.end() && values->is_array()) {
        for (const Json::Value& value : *values) {
            if (value.is_string()) {
                words.insert(value.get<std::string>());
            }
        }
    }
}

// A dictionary line: the word as a JSON string, its quotes included, in libFuzzer's escaping.
std::string entry(const std::string& word) {
    std::string line = "\"";
    for (const unsigned char c : Json::Value(word).dump()) {
        if (c == '"' || c == '\\') {
            line += '\\';
            line += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            line += hex;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line + "\"";
}

// The tools that some line of some seed calls through "tools/call".
std::set<std::string> seededTools(const std::filesystem::path& folder) {
    std::set<std::string> called;
    for (const auto& seed : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(seed.path());
        std::string line;
        while (std::getline(file, line)) {
            const auto request = Json::parseContainer(line);
            if (request && request->is_object() && request->value("method", "") == "tools/call" &&
                request->contains("params") && (*request)["params"].is_object()) {
                called.insert((*request)["params"].value("name", ""));
            }
        }
    }
    return called;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kestrio_fuzz_dictionary <seeds folder> <dictionary to write>\n";
        return 2;
    }
    const DemoFullServer demo;
    const std::set<std::string> seeded = seededTools(argv[1]);
    std::set<std::string> words(std::begin(requestMembers), std::end(requestMembers));
    words.insert(std::begin(methods), std::end(methods));
    bool everyToolSeeded = true;
    for (const ToolPtr& tool : demo.server.tools()) {
        words.insert(tool->name());
        collectWords(tool->descriptor().value("inputSchema", Json::Value::object()), words);
        if (!seeded.contains(tool->name())) {
            std::cerr << "kestrio_fuzz_dictionary: no seed in " << argv[1] << " calls the tool "
                      << tool->name() << "\n";
            everyToolSeeded = false;
        }
    }
    if (!everyToolSeeded) {
        return 1;
    }
    std::ofstream dictionary(argv[2]);
    for (const std::string& word : words) {
        dictionary << entry(word) << "\n";
    }
    return dictionary ? 0 : 1;
}
