/*
 * Builds a tool's JSON input schema from Parameter values, each of which holds its own small
 * schema object, and reads the property names back out of a written schema. required records the
 * name and then hands over to optional, which moves the parameter's schema into the properties
 * object. json assembles the final object each time it is called.
 */
#include "KestrioMCPCore/ToolKit/ToolSchema.h"

#include "KestrioMCPCore/ToolKit/ToolArguments.h"

namespace kestrio {

ToolSchema::Parameter::Parameter(std::string_view type, std::string_view description)
    : schema_({{"type", type}}) {
    if (!description.empty()) {
        schema_["description"] = description;
    }
}

ToolSchema::Parameter ToolSchema::Parameter::string(std::string_view description) {
    return {"string", description};
}

ToolSchema::Parameter ToolSchema::Parameter::integer(std::string_view description) {
    return {"integer", description};
}

ToolSchema::Parameter ToolSchema::Parameter::number(std::string_view description) {
    return {"number", description};
}

ToolSchema::Parameter ToolSchema::Parameter::boolean(std::string_view description) {
    return {"boolean", description};
}

ToolSchema::Parameter ToolSchema::Parameter::object(std::string_view description) {
    return {"object", description};
}

ToolSchema::Parameter ToolSchema::Parameter::array(const Parameter& items, std::string_view description) {
    Parameter parameter("array", description);
    // The item schema is copied into "items", so the array parameter does not depend on `items`
    // once it returns.
    parameter.schema_["items"] = items.schema_;
    return parameter;
}

ToolSchema::Parameter ToolSchema::Parameter::array(const ToolSchema& items, std::string_view description) {
    Parameter parameter("array", description);
    // A ToolSchema item writes its whole object schema: "type":"object", its properties and any
    // required list.
    parameter.schema_["items"] = items.json();
    return parameter;
}

// Rvalue-qualified, so it chains only on a temporary such as Parameter::string().oneOf({"a","b"});
// moving *this out hands over the schema without copying it.
ToolSchema::Parameter ToolSchema::Parameter::oneOf(std::vector<std::string> values) && {
    schema_["enum"] = std::move(values);
    return std::move(*this);
}

ToolSchema& ToolSchema::required(std::string_view name, Parameter parameter) {
    // A name given twice as required appears twice in the required list, while its properties
    // entry is simply overwritten.
    required_.emplace_back(name);
    return optional(name, std::move(parameter));
}

ToolSchema& ToolSchema::optional(std::string_view name, Parameter parameter) {
    // Moving out of the by-value parameter leaves the caller's Parameter untouched.
    properties_[std::string(name)] = std::move(parameter.schema_);
    return *this;
}

Json::Value ToolSchema::json() const {
    Json::Value schema = {{"type", "object"}, {"properties", properties_}};
    if (!required_.empty()) {
        schema["required"] = required_;
    }
    return schema;
}

std::set<std::string> ToolSchema::declaredNames(const Json::Value& inputSchema) {
    std::set<std::string> names;
    // member answers null both for a non-object schema and for a missing key, so the two cases
    // fall into the same empty answer.
    const Json::Value* properties = ToolArguments::member(inputSchema, "properties");
    if (properties == nullptr || !properties->is_object()) {
        return names;
    }
    for (const auto& [key, value] : properties->items()) {
        names.insert(key);
    }
    return names;
}

} // namespace kestrio
