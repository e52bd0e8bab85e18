#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"
#include "KestrioMCPCore/Guidance/AppSummary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// Projects an app's control tree (rooted at the app element) into its AppSummary, and the one-line text
// forms that the summary and the guidance texts share.
namespace kestrio::AppProjection {

// The plural names of the four groups of the active window's controls, in their fixed order.
inline constexpr std::string_view buttonsGroup = "Buttons";
inline constexpr std::string_view textFieldsGroup = "Text fields";
inline constexpr std::string_view otherGroup = "Other";
inline constexpr std::string_view textGroup = "Text";

// Type words, compared exactly. A node belongs to a set when the set holds its role word (its type when
// it has no role) or its type.
const std::unordered_set<std::string>& windowTypes();
const std::unordered_set<std::string>& buttonRoles();
const std::unordered_set<std::string>& textFieldRoles();
const std::unordered_set<std::string>& staticTextRoles();

AppSummary project(const ControlNode& tree, const std::string& name, std::int64_t pid,
                   const std::string& bundleId, const std::optional<std::string>& activeWindowTitle);

// The direct children of the app node that belong to windowTypes, in order. The pointers are into
// `root`.
std::vector<const ControlNode*> windowNodes(const ControlNode& root);
std::vector<const ControlNode*> windowNodes(const ControlNode&& root) = delete;

// The window whose label equals the hint, else contains it; else the first "main" window, the first
// "focused" one, the first one; null without windows.
const ControlNode* activeWindowNode(const std::vector<const ControlNode*>& windows,
                                    const std::optional<std::string>& preferred);

// The active window's controls in the groups Buttons, Text fields, Other and Text; empty groups left
// out.
std::vector<AppSummary::Group> groups(const ControlNode& window);

using Describer = std::function<std::optional<std::string>(const ControlNode&)>;

// One group: distinct descriptions become entries (the first 60 kept), nodes without one count as
// unnamed. `names` is the pair (plural name, singular word).
AppSummary::Group group(const std::pair<std::string, std::string>& names,
                        const std::vector<const ControlNode*>& nodes, const Describer& render);

// Calls the visitor on every descendant of `node` (not on `node` itself), in pre-order.
void collect(const ControlNode& node, const std::function<void(const ControlNode&)>& visitor);

// The text followed by " (type)" when the node's role word differs from its type word.
std::string qualified(std::string_view text, const ControlNode& node);

// The labelled direct children of the first "menuBar" below the app node.
std::vector<AppSummary::MenuRef> menus(const ControlNode& root);

// The first strict descendant, in pre-order, whose type is `type`; null when none.
const ControlNode* firstDescendant(const ControlNode& node, std::string_view type);
const ControlNode* firstDescendant(const ControlNode&& node, std::string_view type) = delete;

// How many windows have a label equal to the hint; when none does, how many have one containing it.
std::int64_t windowsMatching(const std::vector<const ControlNode*>& windows, std::string_view hint);

// A window's label in one-line form with limit 80, or "(untitled)" when it has none.
std::string windowTitle(const ControlNode& window);

// Line feeds and carriage returns as backslash-n, tabs as spaces, then cut to `limit` characters with
// "…". Backslashes and quotes stay as they are.
std::string oneLine(std::string_view text, std::size_t limit);

// oneLine with limit 80, double quotes escaped (backslashes are not doubled), in double quotes.
std::string quotedOneLine(std::string_view text);

} // namespace kestrio::AppProjection
