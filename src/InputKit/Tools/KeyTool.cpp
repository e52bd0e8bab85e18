/*
 * Implements the key tool. It reads a "keys" string and parses it into a chord through KeyMap
 * before anything is posted, so an unknown combo becomes an error without any input. It then
 * returns a gesture that echoes the keys and posts the parsed chord.
 */
#include "InputKit/Tools/KeyTool.h"

#include "InputKit/KeyMap.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* keyDescription = "Synthetic key combo, e.g. "
                                       "\"cmd+s\", \"cmd+shift+z\", \"return\". "
                                       "Rides the Accessibility grant.";

} // namespace

Json::Value KeyTool::descriptor() const {
    // A static local: it is built on the first call and shared by every KeyTool afterwards.
    static const Json::Value descriptor = descriptorOf(
        toolName, keyDescription, ToolSchema().required("keys", ToolSchema::Parameter::string()));
    return descriptor;
}

InputTool::Reading KeyTool::read(const Json::Value& arguments) const {
    const auto keys = ToolArguments::string(arguments, "keys");
    if (!keys) {
        return ToolError("missing_keys", ToolError::Flag::none).compactText();
    }
    const auto chord = KeyMap::parse(*keys);
    if (!chord) {
        // Unlike a missing argument, the error carries the text that failed to parse.
        return ToolError("unknown_key_combo").with("keys", *keys).text();
    }
    // The parsed chord is copied into the closure, so posting needs no second parse.
    return Gesture{{{"keys", *keys}}, [chord = *chord](SyntheticInput& input) { return input.post(chord); }};
}

} // namespace kestrio
