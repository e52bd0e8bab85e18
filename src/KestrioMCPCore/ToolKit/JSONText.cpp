/*
 * Serializes and parses JSON for tool results, and escapes a text as a quoted literal one
 * character at a time; parsing of client text repairs ill-formed UTF-8 before handing it to the
 * container parser.
 */
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include "Text/Text.h"

namespace kestrio::JSONText {

std::string from(const Json::Value& value) {
    if (!value.is_object() && !value.is_array()) {
        return "null";
    }
    return Json::pretty(value).value_or("null");
}

std::string quotedLiteral(std::string_view text) {
    std::string out;
    // The reserve covers the text and both quotes; escapes can still make the string grow.
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
        case '\r':
            out += "\\n";
            break;
        case '\t':
            out.push_back(' ');
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::optional<Json::Value> object(std::string_view bytes) {
    return Json::parseContainer(bytes);
}

std::optional<Json::Value> objectFromText(std::string_view text) {
    // Valid text goes straight to the parser, so no repaired copy is made.
    if (Text::isValidUTF8(text)) {
        return Json::parseContainer(text);
    }
    return Json::parseContainer(Text::repairedUTF8(text));
}

} // namespace kestrio::JSONText
