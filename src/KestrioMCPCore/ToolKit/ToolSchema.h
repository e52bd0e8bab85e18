#pragma once

#include "Json/Json.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

// A tool's input schema, declared once: a line per parameter with its JSON type, the description the
// agent reads and whether it must be given. It writes the "inputSchema" object of the tool's
// descriptor, {"type": "object", "properties": {…}, "required": […]} ("required" only when a parameter
// is), and reads the declared names back out of such an object for the argument check, so a tool names
// each parameter in one place. Defaults are stated in descriptions only, never as schema members.
//
//     ToolSchema()
//         .required("target", ToolSchema::Parameter::string(targetDescription))
//         .optional("background", ToolSchema::Parameter::boolean(backgroundDescription));
class ToolSchema {
public:
    // The schema of one parameter, or of the items of an array parameter. An empty description
    // writes none.
    class Parameter {
    public:
        static Parameter string(std::string_view description = {});
        static Parameter integer(std::string_view description = {});
        static Parameter number(std::string_view description = {});
        static Parameter boolean(std::string_view description = {});
        // Any JSON object, its members undeclared.
        static Parameter object(std::string_view description = {});
        // An array whose every item follows `items`.
        static Parameter array(const Parameter& items, std::string_view description = {});
        // An array whose every item is an object with the members `items` declares.
        static Parameter array(const ToolSchema& items, std::string_view description = {});

        // Allows only these values.
        Parameter oneOf(std::vector<std::string> values) &&;

        const Json::Value& json() const { return schema_; }

    private:
        friend class ToolSchema;
        Parameter(std::string_view type, std::string_view description);

        Json::Value schema_;
    };

    ToolSchema& required(std::string_view name, Parameter parameter);
    ToolSchema& optional(std::string_view name, Parameter parameter);

    Json::Value json() const;

    // The declared names of a written schema: the keys of its "properties"; none when the schema or its
    // "properties" is not an object.
    static std::set<std::string> declaredNames(const Json::Value& inputSchema);

private:
    Json::Value properties_ = Json::Value::object();
    std::vector<std::string> required_;
};

} // namespace kestrio
