#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Services.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// open: a file, folder, URL or application through /usr/bin/open. Its core is a pure translation of
// the agent's arguments into an `open` command line, which classifies the target and refuses relative
// paths, since the server's working directory is not the agent's.
class OpenTool final : public Tool {
public:
    static constexpr const char* toolName = "open";
    static constexpr const char* openExecutable = "/usr/bin/open";

    // Whether a text is the bundle id of an installed application.
    using BundleLookup = std::function<bool(const std::string&)>;

    enum class Form { withApplication, url, path, bundleId, application };

    struct Invocation {
        Form form = Form::application;
        std::vector<std::string> arguments; // for /usr/bin/open
        bool operator==(const Invocation&) const = default;
    };

    // Runs /usr/bin/open through the context's command runner and expands "~" through its process
    // environment. Without a lookup, a text is an installed bundle id when the context's workspace
    // knows an application for it.
    explicit OpenTool(const ToolContext& context, BundleLookup isInstalledBundleID = {});

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // "with-application", "url", "path", "bundle-id" or "application".
    static const char* formText(Form form);

    // The JSON refusal of a relative application or target path; nothing when both are acceptable.
    std::optional<std::string> relativePathRejection(const std::string& target,
                                                     const std::optional<std::string>& application) const;
    Invocation invocation(const std::string& target, const std::optional<std::string>& application,
                          bool background, bool newInstance) const;

private:
    bool isInstalledBundleID(const std::string& text) const;
    std::string expandingTilde(const std::string& text) const;
    bool isRelativePath(const std::string& text) const;
    std::string operandForm(const std::string& text) const;
    std::vector<std::string> appReferenceArguments(const std::string& application) const;

    Platform::Services platform_;
    BundleLookup isInstalledBundleID_;
};

} // namespace kestrio
