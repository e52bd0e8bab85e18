#include "AXKit/ToolKit/ElementArguments.h"

#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <limits>

namespace kestrio::ElementArguments {

namespace {

constexpr std::string_view observeSettle = "settle";
constexpr std::string_view observeNone = "none";
constexpr const char* observeDescription =
    "settle = act then return the post-action UI diff (§6). Default none.";

} // namespace

std::optional<std::string> text(const Json::Value& arguments, std::string_view name) {
    return ToolArguments::string(arguments, name);
}

std::optional<std::int64_t> integer(const Json::Value& arguments, std::string_view name) {
    return ToolArguments::saturatedInteger(arguments, name);
}

std::optional<bool> boolean(const Json::Value& arguments, std::string_view name) {
    const ToolArguments::BoolArgument read = ToolArguments::strictBool(arguments, name);
    if (read.kind != ToolArguments::BoolArgument::Kind::value) {
        return std::nullopt;
    }
    return read.value;
}

std::optional<std::vector<std::string>> texts(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = ToolArguments::member(arguments, name);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> items;
    items.reserve(value->size());
    for (const Json::Value& item : *value) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        items.push_back(item.get<std::string>());
    }
    return items;
}

std::variant<std::int32_t, std::string> processId(const Json::Value& arguments, std::string_view missingCode,
                                                  bool othersPresent) {
    const std::optional<std::int64_t> value = integer(arguments, "pid");
    if (!value || !othersPresent) {
        return ToolError(missingCode, ToolError::Flag::none).compactText();
    }
    if (*value < 1 || *value > std::numeric_limits<std::int32_t>::max()) {
        return ToolError(invalidPid, ToolError::Flag::none).compactText();
    }
    return static_cast<std::int32_t>(*value);
}

bool observesSettle(const Json::Value& arguments) {
    return text(arguments, "observe") == observeSettle;
}

ToolSchema::Parameter observeParameter() {
    return ToolSchema::Parameter::string(observeDescription)
        .oneOf({std::string(observeNone), std::string(observeSettle)});
}

} // namespace kestrio::ElementArguments
