#include "Json/Json.h"

namespace kestrio::Json {

namespace {

// The nesting depth of the text's brackets outside strings, stopping early once past the limit.
bool nestsWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<Value> parseContainer(std::string_view text) {
    if (!nestsWithinLimit(text)) {
        return std::nullopt;
    }
    Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object() && !value.is_array()) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrio::Json
