/*
 * Reads the app-level tools' arguments, walks an app's whole control tree into the registry, and
 * shapes the answers. walkAndStore is the core: it sets a per-read timeout on the application
 * element, walks under one overall deadline, and stores the tree unless a required-ready app gave
 * nothing. The path helpers decide whether an app argument names a file and turn it into one
 * standardized absolute path. The error helpers return ToolError values, which the calling tool
 * finishes into text itself.
 */
#include "AXKit/ToolKit/AppDriving.h"

#include "AXKit/AXElement.h"
#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"
#include "AXKit/ElementTimeout.h"
#include "AXKit/ToolKit/AmbiguityAdvice.h"
#include "KestrioMCPCore/Control/ControlRenderer.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/Paths/TildeExpansion.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

#include <filesystem>

namespace kestrio::AppDriving {

std::optional<std::string> identity(const Json::Value& arguments) {
    std::optional<std::string> text = ToolArguments::string(arguments, "identity");
    // Blankness is judged on a trimmed copy, but the untrimmed text is returned, so "  x " keeps
    // its spaces.
    if (!text || Text::trimmedWhitespaceAndNewlines(*text).empty()) {
        return std::nullopt;
    }
    return text;
}

ToolSchema::Parameter identityParameter() {
    return ToolSchema::Parameter::string(
        "Exact pid, or a case-insensitive substring of the bundle id or app name (same matching as "
        "list_app_windows appMatch), or a window-title substring. Exact matches win; several matches return "
        "`ambiguous` with candidates.");
}

std::optional<std::string> nonEmptyText(const Json::Value& arguments, std::string_view name) {
    std::optional<std::string> text = ToolArguments::string(arguments, name);
    // Unlike identity, white space counts here: a string holding a single space is returned as it
    // is.
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

bool activates(const Json::Value& arguments) {
    const Json::Value* value = ToolArguments::member(arguments, "activate");
    if (value == nullptr) {
        return true;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    // Any nonzero number, and any other kind (a string, null, an object), means activate; the
    // string "false", for example, still activates.
    return !(value->is_number() && value->get<double>() == 0);
}

namespace {

// The walk left the app element at the default timeout; its readiness is read within what is left of
// the caller's time instead, so an app that does not answer cannot hold the call past it.
bool isReady(const AXElement& app, const Platform::Deadline& deadline) {
    const ElementTimeout timeout(app, deadline, walkMessagingTimeoutSeconds);
    return app.readiness() == AXElement::Readiness::ready;
}

} // namespace

std::optional<ControlNode> walkAndStore(ElementRegistry& registry, const Platform::Services& services,
                                        std::int32_t pid, double timeoutSeconds,
                                        const std::optional<std::string>& windowFilter, bool requireReady) {
    const AXElement app = AXElement::application(*services.accessibility, pid);
    // This timeout bounds each read the walker makes through the application element, while the
    // deadline below bounds the whole walk.
    app.setMessagingTimeout(walkMessagingTimeoutSeconds);
    const Platform::Deadline deadline(*services.clock, timeoutSeconds);
    ControlNode tree = ControlWalker::build(app, registry, pid, deadline, windowFilter);
    // Readiness is read only for an empty tree, since a tree with children is stored without that
    // extra read of the app.
    if (requireReady && tree.children.empty() && !isReady(app, deadline)) {
        return std::nullopt;
    }
    // Stored before returning, so the caller's answer and the registry's references come from the
    // same walk.
    registry.storeControlTree(tree, pid);
    return tree;
}

bool namesAPath(const std::string& text) {
    // For example, "~/x.app" and "./y" name paths, "y" does not, and "~" alone does.
    return text.find('/') != std::string::npos || text.starts_with('~');
}

std::string absolutePath(const Platform::Services& services, const std::string& text) {
    // Tilde expansion uses the given process environment; absolute() then resolves a relative
    // result against the current working directory.
    const std::string expanded = TildeExpansion::expanded(services.processEnvironment.get(), text);
    return standardizedPath(std::filesystem::absolute(expanded).string());
}

std::string standardizedPath(const std::string& path) {
    // lexically_normal turns "/a/b/../c/" into "/a/c/" and keeps the trailing slash, which the
    // loop then strips. The size check keeps "/" itself.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

Json::Value treeAnswer(const ControlNode& tree, std::int32_t pid, const std::string& bundleId,
                       const std::string& name, std::int64_t maxLines, std::int64_t maxChars) {
    // Passing true renders the legend here, unlike the re-walked subtrees of the acting tools.
    Json::Value result = {{"success", true},
                          {"pid", pid},
                          {"bundleId", bundleId},
                          {"name", name},
                          {"hierarchy", ControlRenderer::render(tree, true, maxLines, maxChars)}};
    // The "guidance" key is left out entirely, not set empty, when nothing is pending.
    if (const auto pending = Guidance::pendingContent(tree); !pending.empty()) {
        result["guidance"] = Guidance::pendingContentLines(pending);
    }
    return result;
}

ToolError missingIdentity() {
    return ToolError("missing_identity", ToolError::Flag::success);
}

ToolError appUnreachable(std::int32_t pid, const std::string& name) {
    return ToolError("app_unreachable", ToolError::Flag::success)
        .with("pid", pid)
        .with("name", name)
        .howToFix(name + " resolved to pid " + std::to_string(pid) +
                  " but its accessibility interface returned nothing. Confirm it is still running "
                  "(list_running_apps), then retry.");
}

ToolError ambiguous(const AppResolver::Ambiguous& several, bool withWindowTitles) {
    Json::Value candidates = Json::Value::array();
    for (const AppResolver::Candidate& candidate : several.candidates) {
        Json::Value entry = {
            {"pid", candidate.pid}, {"name", candidate.name}, {"bundleId", candidate.bundleId}};
        // Window titles are added per entry only on request; pid, name and bundle id are always
        // present.
        if (withWindowTitles) {
            entry["windowTitles"] = candidate.windowTitles;
        }
        candidates.push_back(std::move(entry));
    }
    // "matched" is the full count while "candidates" may hold fewer; the advice uses both numbers
    // to say how many were listed.
    return ToolError("ambiguous", ToolError::Flag::success)
        .with("matched", several.total)
        .with("candidates", std::move(candidates))
        .howToFix(ambiguityAdvice(several.candidates.size(), several.total));
}

} // namespace kestrio::AppDriving
