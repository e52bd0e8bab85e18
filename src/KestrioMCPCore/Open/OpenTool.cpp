/*
 * Turns one tool call into a run of the macOS `open` command. `call` reads `target` and
 * `application` and turns relative paths away with a JSON error and a `howToFix`. `invocation`
 * then picks one operand form and builds the argument list. The command runs on the services'
 * command runner with both output streams captured, and its status and trimmed output become the
 * JSON answer. Services come from the constructor, or from the process's own set when none were
 * given, and tilde expansion reads their process environment, so a "~" path whose home cannot be
 * found counts as relative.
 */
#include "KestrioMCPCore/Open/OpenTool.h"

#include "KestrioMCPCore/Open/OperandSyntax.h"
#include "KestrioMCPCore/Paths/TildeExpansion.h"
#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/Tools/JSONText.h"
#include "KestrioMCPCore/Tools/ToolArguments.h"
#include "Text/Text.h"

namespace kestrio {

namespace {

// The descriptor's texts: the agent picks its arguments from them, so they must agree with what
// `call` accepts and rejects.
constexpr const char* description = "Open a file, folder, URL, or application with the macOS `open` command. "
                                    "`target` is a file/folder path, a "
                                    "URL (https, mailto, custom scheme, \u2026), an app name, a bundle "
                                    "identifier, or a path to a .app. Optionally "
                                    "open `target` with a specific `application`. No grant.";
constexpr const char* targetDescription =
    "What to open: an absolute or ~-rooted file/folder path, a URL, an app name, a bundle identifier, or a "
    ".app "
    "path. Relative paths are rejected (the server's working directory is not yours).";
constexpr const char* applicationDescription =
    "Optional. Open `target` using this application (name, bundle id, or absolute .app path) instead of the "
    "default handler.";
constexpr const char* backgroundDescription =
    "Open without bringing the app to the foreground (open -g). Default false.";
constexpr const char* newInstanceDescription =
    "Open a new instance even if the app is already running (open -n). Default false.";

// Sent as `howToFix` in the two rejections that `relativePathRejection` builds.
constexpr const char* relativeApplicationHowToFix = "Pass `application` as an app name, a bundle id, or an "
                                                    "absolute .app path (e.g. /Applications/Safari.app).";
constexpr const char* relativePathHowToFix = "Pass an absolute path (starting with / or ~/). The server runs "
                                             "with its own working directory and cannot "
                                             "resolve paths relative to yours.";

// A slash anywhere, or a leading "~", makes text a path: "Safari" is not one, while "~/x" and
// "a/b" are. URLs contain slashes too, so both callers test `looksLikeURL` first.
bool isPathLike(const std::string& text) {
    return text.find('/') != std::string::npos || text.starts_with('~');
}

// A JSON boolean, or the numbers 1 and 0; anything else is false.
bool flag(const Json::Value& arguments, const char* name) {
    // Only a value of exactly 1 passes the comparison, so 2 or 0.5 count as false.
    return ToolArguments::doubleValue(arguments, name) == 1.0;
}

} // namespace

// An empty services optional means the process's own services are used at each use; an empty
// lookup falls back to the workspace.
OpenTool::OpenTool(std::optional<Platform::Services> services, BundleLookup isInstalledBundleID)
    : services_(std::move(services)), isInstalledBundleID_(std::move(isInstalledBundleID)) {}

// An injected lookup decides on its own. Otherwise a bundle id counts as installed when the
// workspace resolves it to an application URL. With no workspace nothing counts as installed, so
// the text falls through to the `-a` name form.
bool OpenTool::isInstalledBundleID(const std::string& text) const {
    if (isInstalledBundleID_) {
        return isInstalledBundleID_(text);
    }
    const auto& workspace = services().workspace;
    return workspace && workspace->urlForApplication(text).has_value();
}

// Without injected services, the process-wide set is fetched again on every call rather than
// stored.
const Platform::Services& OpenTool::services() const {
    return services_ ? *services_ : Platform::processServices();
}

// The switch names every `Form`; the trailing return gives any other value the application label.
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
    return "application";
}

// Only `target` is required. The two boolean properties are read through `flag`, so a missing one
// means false.
Json::Value OpenTool::descriptor() const {
    const auto property = [](const char* type, const char* text) {
        return Json::Value{{"type", type}, {"description", text}};
    };
    return Json::Value{
        {"name", toolName},
        {"description", description},
        {"inputSchema",
         {
             {"type", "object"},
             {"required", Json::Value::array({"target"})},
             {"properties",
              {
                  {"target", property("string", targetDescription)},
                  {"application", property("string", applicationDescription)},
                  {"background", property("boolean", backgroundDescription)},
                  {"newInstance", property("boolean", newInstanceDescription)},
              }},
         }},
    };
}

// "~" is the user's home folder and "~name" that user's; when the folder cannot be found the text
// stays as it is (and then counts as relative).
std::string OpenTool::expandingTilde(const std::string& text) const {
    return TildeExpansion::expanded(services().processEnvironment.get(), text);
}

// Only path-like text can be relative. "~/docs" that expands to "/Users/x/docs" is absolute, while
// "docs/a.txt", or "~name/x" for a user with no known home, keeps its form and is rejected.
bool OpenTool::isRelativePath(const std::string& text) const {
    if (!isPathLike(text)) {
        return false;
    }
    return !expandingTilde(text).starts_with('/');
}

// The same expansion decides relativity, so the text that passed the check is exactly the text
// handed to `open`.
std::string OpenTool::operandForm(const std::string& text) const {
    return expandingTilde(text);
}

// A path-like application goes as `-a` with "~" expanded. Otherwise an installed bundle id goes as
// `-b`, and any other text as a name with `-a`; "com.example.App" becomes `-b` only when the
// lookup finds it.
std::vector<std::string> OpenTool::appReferenceArguments(const std::string& application) const {
    if (isPathLike(application)) {
        return {"-a", expandingTilde(application)};
    }
    if (isInstalledBundleID(application)) {
        return {"-b", application};
    }
    return {"-a", application};
}

// The application is checked before the target, so when both are relative the answer names the
// application. A target that looks like a URL is never rejected, even with a slash, e.g.
// "file:docs/x".
std::optional<std::string>
OpenTool::relativePathRejection(const std::string& target,
                                const std::optional<std::string>& application) const {
    if (application && isRelativePath(*application)) {
        return JSONText::from(Json::Value{
            {"ok", false},
            {"application", *application},
            {"error", "relative_application_path"},
            {"howToFix", relativeApplicationHowToFix},
        });
    }
    if (!OperandSyntax::looksLikeURL(target) && isRelativePath(target)) {
        return JSONText::from(Json::Value{
            {"ok", false},
            {"target", target},
            {"error", "relative_path"},
            {"howToFix", relativePathHowToFix},
        });
    }
    return std::nullopt;
}

// The flags come first, then exactly one operand form, and the order of the branches settles
// ambiguous text: an application wins, then a URL, a path, an installed bundle id and last a plain
// name. For example, "~/a.txt" with `background` becomes ["-g", "--", "/Users/x/a.txt"] when the
// home resolves.
OpenTool::Invocation OpenTool::invocation(const std::string& target,
                                          const std::optional<std::string>& application, bool background,
                                          bool newInstance) const {
    Invocation result;
    auto& arguments = result.arguments;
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
        // With an application, the target always goes after "--" whatever it looks like, a URL
        // included.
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

// Only the trimmed text must be non-empty; the untrimmed target is used from here on, so
// surrounding spaces stay in the operand.
std::string OpenTool::call(const Json::Value& arguments) const {
    const auto target = ToolArguments::string(arguments, "target");
    if (!target || Text::trimmedWhitespaceAndNewlines(*target).empty()) {
        return JSONText::from(Json::Value{{"ok", false}, {"error", "missing_target"}});
    }
    auto application = ToolArguments::string(arguments, "application");
    // An empty application string counts as absent, so it triggers neither the relative check nor
    // the with-application form.
    if (application && application->empty()) {
        application.reset();
    }
    if (auto rejection = relativePathRejection(*target, application)) {
        return std::move(*rejection);
    }
    const Invocation command =
        invocation(*target, application, flag(arguments, "background"), flag(arguments, "newInstance"));

    const auto& runner = services().commandRunner;
    // With no command runner nothing runs. The default `Result` has status -1 and empty output, so
    // the answer fails with "open_failed".
    const Shell::Result result =
        runner ? Shell::runFull(*runner, openExecutable, command.arguments) : Shell::Result{};
    const std::string output(Text::trimmedWhitespaceAndNewlines(result.output));

    Json::Value answer{{"target", *target}, {"form", formText(command.form)}};
    // Status 0 is success. `application` is echoed only when given, and `output` only when `open`
    // printed something.
    if (result.status == 0) {
        answer["ok"] = true;
        if (application) {
            answer["application"] = *application;
        }
        if (!output.empty()) {
            answer["output"] = output;
        }
        return JSONText::from(answer);
    }
    answer["ok"] = false;
    answer["status"] = result.status;
    // Any nonzero status, -1 included, reports the status and uses the trimmed output as the
    // error. Because `runFull` merges standard error into the output, that is where `open`'s
    // complaint lands; with no output at all the error is "open_failed".
    answer["error"] = output.empty() ? std::string("open_failed") : output;
    return JSONText::from(answer);
}

} // namespace kestrio
