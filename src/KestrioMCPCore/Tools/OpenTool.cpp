/*
 * Turns the agent's open arguments into an /usr/bin/open command line and runs it through the
 * context's command runner. call checks the target, drops an empty application and refuses
 * relative paths through relativePathRejection. invocation then classifies the target into one
 * Form and builds the flags and operands. The outcome is JSON naming the target and its form.
 * Tilde expansion goes through the process environment, and bundle-id checks go through the
 * injected lookup or else the workspace.
 */
#include "KestrioMCPCore/Tools/OpenTool.h"

#include "KestrioMCPCore/Open/OperandSyntax.h"
#include "KestrioMCPCore/Paths/TildeExpansion.h"
#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

namespace kestrio {

namespace {

constexpr const char* openDescription =
    "Open a file, folder, URL, or application with the macOS `open` command. "
    "`target` is a file/folder path, a URL (https, mailto, custom scheme, "
    "\u2026), an app name, a bundle identifier, or a path to a .app. "
    "Optionally open `target` with a specific `application`. No grant.";
constexpr const char* targetDescription =
    "What to open: an absolute or ~-rooted file/folder path, a URL, an app name, a bundle identifier, or a "
    ".app path. Relative paths are rejected (the server's working directory is not yours).";
constexpr const char* applicationDescription =
    "Optional. Open `target` using this application (name, bundle id, or absolute .app path) instead of the "
    "default handler.";
constexpr const char* backgroundDescription =
    "Open without bringing the app to the foreground (open -g). Default false.";
constexpr const char* newInstanceDescription =
    "Open a new instance even if the app is already running (open -n). Default false.";

constexpr const char* relativeApplicationHowToFix = "Pass `application` as an app name, a bundle id, or an "
                                                    "absolute .app path (e.g. /Applications/Safari.app).";
constexpr const char* relativePathHowToFix = "Pass an absolute path (starting with / or ~/). The server runs "
                                             "with its own working directory and cannot "
                                             "resolve paths relative to yours.";

// Any slash, or a leading tilde, makes a text a path, so "Safari" is an app name while
// "Apps/Safari.app" is a path.
bool isPathLike(const std::string& text) {
    return text.find('/') != std::string::npos || text.starts_with('~');
}

// A JSON boolean, or the numbers 1 and 0; anything else is false.
bool flag(const Json::Value& arguments, const char* name) {
    // Compared exactly with 1.0, so values such as 2 or 0.5 read as false.
    return ToolArguments::doubleValue(arguments, name) == 1.0;
}

} // namespace

// platform_ is a Services value member, so the tool keeps the services it was given at
// construction.
OpenTool::OpenTool(const ToolContext& context, BundleLookup isInstalledBundleID)
    : platform_(context.platform), isInstalledBundleID_(std::move(isInstalledBundleID)) {}

bool OpenTool::isInstalledBundleID(const std::string& text) const {
    // An injected lookup takes precedence over the workspace. With neither, no text counts as a
    // bundle id, and such texts fall through to -a.
    if (isInstalledBundleID_) {
        return isInstalledBundleID_(text);
    }
    const auto& workspace = platform_.workspace;
    return workspace && workspace->applicationPath(text).has_value();
}

const char* OpenTool::formText(Form form) {
    switch (form) {
    case Form::withApplication:
        return "with-application";
    case Form::url:
        return "url";
    case Form::path:
        return "path";
    case Form::bundleId:
        return "bundle-id";
    case Form::application:
        return "application";
    }
    // Reached only for a value outside the listed enumerators, which is then named like
    // Form::application.
    return "application";
}

Json::Value OpenTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    // Built once on the first call; every later call returns a copy.
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, openDescription,
                           ToolSchema()
                               .required("target", Parameter::string(targetDescription))
                               .optional("application", Parameter::string(applicationDescription))
                               .optional("background", Parameter::boolean(backgroundDescription))
                               .optional("newInstance", Parameter::boolean(newInstanceDescription)));
    return descriptor;
}

// "~" is the user's home folder and "~name" that user's; when the folder cannot be found the text
// stays as it is (and then counts as relative).
std::string OpenTool::expandingTilde(const std::string& text) const {
    return TildeExpansion::expanded(platform_.processEnvironment.get(), text);
}

bool OpenTool::isRelativePath(const std::string& text) const {
    if (!isPathLike(text)) {
        return false;
    }
    // A path-like text is relative when its expanded form does not start with "/". For example,
    // "docs/a.txt" is relative, a "~name/x" whose folder cannot be found is relative, and "~/x"
    // expanding to an absolute home path is not.
    return !expandingTilde(text).starts_with('/');
}

std::string OpenTool::operandForm(const std::string& text) const {
    // Path operands reach open already expanded, in the same form isRelativePath judged them.
    return expandingTilde(text);
}

// A path-like application is expanded and passed after -a. Otherwise an installed bundle id gets
// -b and any other text, such as an app name, gets -a.
std::vector<std::string> OpenTool::appReferenceArguments(const std::string& application) const {
    if (isPathLike(application)) {
        return {"-a", expandingTilde(application)};
    }
    if (isInstalledBundleID(application)) {
        return {"-b", application};
    }
    return {"-a", application};
}

std::optional<std::string>
OpenTool::relativePathRejection(const std::string& target,
                                const std::optional<std::string>& application) const {
    // The application is checked first, so when both texts are relative only the application
    // refusal is returned.
    if (application && isRelativePath(*application)) {
        return ToolError("relative_application_path")
            .with("application", *application)
            .howToFix(relativeApplicationHowToFix)
            .text();
    }
    if (!OperandSyntax::looksLikeURL(target) && isRelativePath(target)) {
        return ToolError("relative_path").with("target", target).howToFix(relativePathHowToFix).text();
    }
    return std::nullopt;
}

OpenTool::Invocation OpenTool::invocation(const std::string& target,
                                          const std::optional<std::string>& application, bool background,
                                          bool newInstance) const {
    Invocation result;
    auto& arguments = result.arguments;
    // Flags come first, ahead of any -a, -b or -u and ahead of "--".
    if (background) {
        arguments.push_back("-g");
    }
    if (newInstance) {
        arguments.push_back("-n");
    }
    // Every operand that could start with "-" comes after "--" or as the value of an option.
    if (application) {
        for (std::string& argument : appReferenceArguments(*application)) {
            arguments.push_back(std::move(argument));
        }
        // With an application, the target is always passed as a plain operand after "--", even a
        // URL, and the form is with-application.
        arguments.push_back("--");
        arguments.push_back(operandForm(target));
        result.form = Form::withApplication;
    } else if (OperandSyntax::looksLikeURL(target)) {
        arguments.insert(arguments.end(), {"-u", target});
        result.form = Form::url;
    } else if (isPathLike(target)) {
        arguments.insert(arguments.end(), {"--", operandForm(target)});
        result.form = Form::path;
    } else if (isInstalledBundleID(target)) {
        arguments.insert(arguments.end(), {"-b", target});
        result.form = Form::bundleId;
    } else {
        arguments.insert(arguments.end(), {"-a", target});
        result.form = Form::application;
    }
    return result;
}

std::string OpenTool::call(const Json::Value& arguments) const {
    const auto target = ToolArguments::string(arguments, "target");
    // A target of only blanks counts as missing, but the untrimmed target is what gets classified
    // and echoed.
    if (!target || Text::trimmedWhitespaceAndNewlines(*target).empty()) {
        return ToolError("missing_target").text();
    }
    auto application = ToolArguments::string(arguments, "application");
    // An empty application is treated as absent, so the target opens with its default handler.
    if (application && application->empty()) {
        application.reset();
    }
    if (auto rejection = relativePathRejection(*target, application)) {
        return std::move(*rejection);
    }
    const Invocation command =
        invocation(*target, application, flag(arguments, "background"), flag(arguments, "newInstance"));

    const auto& runner = platform_.commandRunner;
    const Shell::Result result =
        runner ? Shell::runFull(*runner, openExecutable, command.arguments) : Shell::Result{};
    // The trimmed output serves both as the error message on failure and as the optional output
    // member on success.
    const std::string output(Text::trimmedWhitespaceAndNewlines(result.output));

    const char* form = formText(command.form);
    // On failure, open's own trimmed message becomes the error, or open_failed when it printed
    // nothing; the form and status are attached to it.
    if (result.status != 0) {
        return ToolError(output.empty() ? std::string("open_failed") : output)
            .with("target", *target)
            .with("form", form)
            .with("status", result.status)
            .text();
    }
    // application and output are added only when given or non-empty.
    Json::Value answer{{"ok", true}, {"target", *target}, {"form", form}};
    if (application) {
        answer["application"] = *application;
    }
    if (!output.empty()) {
        answer["output"] = output;
    }
    return JSONText::from(answer);
}

} // namespace kestrio
