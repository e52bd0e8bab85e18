/*
 * Runs one sim action against one simulator device through the context's command runner. call
 * checks the action and udid, validates the argument the chosen action needs, and appends that
 * action's subcommand after SimulatorCommand::tool. It then runs the command and reports the
 * trimmed output. Argument refusals carry no ok flag, while a failed run is reported with the
 * default ToolError flag and the action name. isBundleID and isUUID are the pure validators it
 * relies on.
 */
#include "KestrioMCPCore/Tools/SimTool.h"

#include "KestrioMCPCore/Open/OperandSyntax.h"
#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

#include <algorithm>

#include <cctype>

namespace kestrio {

namespace {

constexpr const char* simDescription =
    "Drive a simulator via simctl: openurl/appearance/statusbar/statusbar_clear/launch/terminate/pbpaste. "
    "udid defaults to the booted device. No grant.";
constexpr const char* udidDescription = "Defaults to the booted device.";
constexpr const char* valueDescription = "dark|light for appearance.";
constexpr const char* bootedDevice = "booted";

constexpr const char* invalidUdidHowToFix =
    "Pass a simulator UDID (from list_simulators) or omit udid to target the booted device.";
constexpr const char* invalidURLHowToFix =
    "Pass a URL beginning with a scheme, e.g. https://example.com or myapp://settings/profile.";
constexpr const char* invalidValueHowToFix = "Pass \"dark\" or \"light\".";
constexpr const char* invalidBundleIdHowToFix = "Pass a bundle identifier like com.example.MyApp (letters, "
                                                "digits, '.', '-', '_'; must start with a letter or digit).";

// sim refuses its arguments with the error alone, without an "ok" flag.
ToolError refusal(const char* code) {
    return ToolError(code, ToolError::Flag::none);
}

bool isHexDigit(char c) {
    // The cast to unsigned char is needed because passing a negative char to isxdigit is undefined
    // behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isASCIILetterOrDigit(char c) {
    // Bytes at or above 0x80 are excluded before isalnum, so the test stays ASCII-only whatever
    // the locale.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && std::isalnum(u) != 0;
}

} // namespace

bool SimTool::isBundleID(std::string_view text) {
    // An empty text, or one that starts with ".", "-" or "_", is refused, so ".app" fails while
    // "com.example.App" passes.
    if (text.empty() || !isASCIILetterOrDigit(text.front())) {
        return false;
    }
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return isASCIILetterOrDigit(c) || c == '.' || c == '-' || c == '_'; });
}

bool SimTool::isUUID(std::string_view text) {
    // The length is checked first. Hyphens must stand exactly at indexes 8, 13, 18 and 23, and
    // every other place must be a hex digit, so braces or missing hyphens fail.
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? text[i] != '-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

Json::Value SimTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    // Built once on the first call; the action list mirrors the branches in call.
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, simDescription,
        ToolSchema()
            .required("action",
                      Parameter::string().oneOf({"openurl", "appearance", "statusbar", "statusbar_clear",
                                                 "launch", "terminate", "pbpaste"}))
            .optional("udid", Parameter::string(udidDescription))
            .optional("url", Parameter::string())
            .optional("value", Parameter::string(valueDescription))
            .optional("bundleId", Parameter::string()));
    return descriptor;
}

std::string SimTool::call(const Json::Value& arguments) const {
    const auto action = ToolArguments::string(arguments, "action");
    if (!action) {
        return refusal("missing_action").text();
    }
    // An absent or empty udid falls back to the literal "booted", which simctl resolves to the
    // booted device.
    std::string udid = bootedDevice;
    if (auto given = ToolArguments::string(arguments, "udid"); given && !given->empty()) {
        udid = std::move(*given);
    }
    // Any other udid must be a canonical UUID, so the value placed in the command is either
    // "booted" or 36 hex-and-hyphen characters.
    if (udid != bootedDevice && !isUUID(udid)) {
        return refusal("invalid_udid").with("udid", udid).howToFix(invalidUdidHowToFix).text();
    }

    std::vector<std::string> command = {SimulatorCommand::tool};
    if (*action == "openurl") {
        const auto url = ToolArguments::string(arguments, "url");
        if (!url) {
            return refusal("missing_url").text();
        }
        // The URL must pass OperandSyntax's URL test; it follows the udid in the openurl
        // subcommand.
        if (!OperandSyntax::looksLikeURL(*url)) {
            return refusal("invalid_url").with("url", *url).howToFix(invalidURLHowToFix).text();
        }
        command.insert(command.end(), {"openurl", udid, *url});
    } else if (*action == "appearance") {
        const auto value = ToolArguments::string(arguments, "value");
        if (!value) {
            return refusal("missing_value").text();
        }
        // The match is exact and case-sensitive, so "Dark" is refused.
        if (*value != "dark" && *value != "light") {
            return refusal("invalid_value").with("value", *value).howToFix(invalidValueHowToFix).text();
        }
        command.insert(command.end(), {"ui", udid, "appearance", *value});
    } else if (*action == "statusbar") {
        // Overrides the status bar with fixed values and takes no further arguments.
        command.insert(command.end(),
                       {"status_bar", udid, "override", "--time", "9:41", "--batteryState", "charged",
                        "--batteryLevel", "100", "--cellularBars", "4", "--wifiBars", "3"});
    } else if (*action == "statusbar_clear") {
        command.insert(command.end(), {"status_bar", udid, "clear"});
    } else if (*action == "launch" || *action == "terminate") {
        const auto bundleId = ToolArguments::string(arguments, "bundleId");
        if (!bundleId) {
            return refusal("missing_bundleId").text();
        }
        if (!isBundleID(*bundleId)) {
            return refusal("invalid_bundleId")
                .with("bundleId", *bundleId)
                .howToFix(invalidBundleIdHowToFix)
                .text();
        }
        // For launch and terminate, the action name itself is the simctl subcommand.
        command.insert(command.end(), {*action, udid, *bundleId});
    } else if (*action == "pbpaste") {
        command.insert(command.end(), {"pbpaste", udid});
    } else {
        // Reached only after the udid check, so an unknown action given with a bad udid is
        // answered with invalid_udid.
        return refusal("unknown_action").with("action", *action).text();
    }

    // With no runner nothing is run, and the default-constructed Shell::Result is taken as the
    // outcome.
    const Shell::Result result =
        runner_ ? Shell::runFull(*runner_, SimulatorCommand::executable, command) : Shell::Result{};
    const std::string output(Text::trimmedWhitespaceAndNewlines(result.output));
    // Success reports the trimmed output, which for pbpaste is the simulator's pasteboard text.
    if (result.status == 0) {
        return JSONText::from(Json::Value{{"ok", true}, {"action", *action}, {"output", output}});
    }
    // A failed run uses the trimmed output as the error, with the default ToolError flag instead
    // of the refusal form used above.
    return ToolError(output).with("action", *action).text();
}

} // namespace kestrio
