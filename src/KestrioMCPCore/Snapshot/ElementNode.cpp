#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Snapshot/FrameGeometry.h"
#include "KestrioMCPCore/Snapshot/SummaryParts.h"
#include "Text/Text.h"

namespace kestrio {

namespace {

using SummaryParts::hasText;

// An action name on one line: runs of line breaks become one space, breaks at either end vanish.
// Nothing is trimmed or cut.
std::string singleLine(const std::string& text) {
    if (!Text::containsLineBreak(text)) {
        return text;
    }
    std::string out;
    for (const std::string_view piece : Text::splitAtLineBreaks(text)) {
        if (piece.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += piece;
    }
    return out;
}

} // namespace

ElementNode::ElementNode(std::string ref, std::string role, std::optional<std::string> subrole,
                         std::optional<std::string> identifier, std::optional<std::string> title,
                         std::optional<std::string> value, std::optional<Platform::Rect> frame,
                         std::vector<std::string> actions, bool settable, std::vector<ElementNode> children)
    : fields_(std::make_shared<const Fields>(
          Fields{std::move(ref), std::move(role), std::move(subrole), std::move(identifier), std::move(title),
                 std::move(value), frame, std::move(actions), settable, std::move(children)})) {}

bool ElementNode::isInteractable() const {
    return !actions().empty() || settable() || hasText(title()) || hasText(value());
}

std::string ElementNode::summaryLine() const {
    std::string line = SummaryParts::head(*this);
    if (!actions().empty()) {
        line += " (";
        for (std::size_t i = 0; i < actions().size(); ++i) {
            line += i == 0 ? "" : ",";
            line += singleLine(actions()[i]);
        }
        line += ')';
    }
    if (settable()) {
        line += " (settable)";
    }
    if (hasText(value())) {
        line += " value:\"";
        line += TextDisplay::quoted(*value(), TextDisplay::valueLimit);
        line += '"';
    }
    return line;
}

bool operator==(const ElementNode& a, const ElementNode& b) {
    if (a.fields_ == b.fields_) {
        return true;
    }
    return a.ref() == b.ref() && a.role() == b.role() && a.subrole() == b.subrole() &&
           a.identifier() == b.identifier() && a.title() == b.title() && a.value() == b.value() &&
           FrameGeometry::sameFrame(a.frame(), b.frame()) && a.actions() == b.actions() &&
           a.settable() == b.settable() && a.children() == b.children();
}

} // namespace kestrio
