#pragma once

#include "AXKit/AppResolver.h"
#include "KestrioMCPCore/Control/ControlNode.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Platform/Services.h"
#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {
class ElementRegistry;
}

// What the app-level tools share once an identity names an app: reading its whole tree into the
// registry and the answers for apps that cannot be read or cannot be told apart. Runs on the
// connection's request queue, like the registry.
namespace kestrio::AppDriving {

// Seconds the app element waits for the app on each read during a walk.
inline constexpr float walkMessagingTimeoutSeconds = 5.0f;

// The identity when it is a JSON string that is not blank (white space and line breaks at either end
// do not count); the text as received, untrimmed.
std::optional<std::string> identity(const Json::Value& arguments);
// The "identity" parameter of the app-level tools' schemas.
ToolSchema::Parameter identityParameter();
// A JSON string that is not empty, as received.
std::optional<std::string> nonEmptyText(const Json::Value& arguments, std::string_view name);
// "activate" is false only when it converts to false (false, or a number equal to 0); absent or of
// another kind, it is true.
bool activates(const Json::Value& arguments);

// The app's control tree walked from its application element until `timeoutSeconds` have passed,
// every reached element referenced. With `requireReady`, an app whose root has no children and whose
// accessibility interface is not ready gives nothing, and no tree is stored; otherwise the tree
// replaces the app's stored one. The readiness read is held to what is left of the time, too.
std::optional<ControlNode> walkAndStore(ElementRegistry& registry, const Platform::Services& services,
                                        std::int32_t pid, double timeoutSeconds,
                                        const std::optional<std::string>& windowFilter, bool requireReady);

// Whether an app argument names a file rather than an app: it holds a "/" or starts with "~".
bool namesAPath(const std::string& text);
// The path an app argument names: the tilde expanded, made absolute against the server's folder and
// standardized (`standardizedPath`).
std::string absolutePath(const Platform::Services& services, const std::string& text);
// A path as one location, standardized lexically without touching the file system: "." and ".." steps
// resolved, trailing slashes dropped.
std::string standardizedPath(const std::string& path);

// A walked app's answer: "success" true, who it is, its hierarchy with the legend within the limits,
// and "guidance" for content the tree still holds back, when there is any.
Json::Value treeAnswer(const ControlNode& tree, std::int32_t pid, const std::string& bundleId,
                       const std::string& name, std::int64_t maxLines, std::int64_t maxChars);

// The failures the app-level tools share, each with "success": false.
// {"success": false, "error": "missing_identity"}.
ToolError missingIdentity();
// The "app_unreachable" answer for an app whose accessibility interface returned nothing.
ToolError appUnreachable(std::int32_t pid, const std::string& name);
// The "ambiguous" answer: every candidate's pid, name and bundle id, and its (here empty) window
// titles with `withWindowTitles`.
ToolError ambiguous(const AppResolver::Ambiguous& several, bool withWindowTitles);

} // namespace kestrio::AppDriving
