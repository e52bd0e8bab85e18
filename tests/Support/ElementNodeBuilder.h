#pragma once

#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// Raw snapshot nodes in one line each, naming only the fields a test cares about:
//   ElementNode ok = Element{.ref = "e1", .role = "AXButton", .title = "OK", .actions = {"AXPress"}};
struct Element {
    std::string ref{};
    std::string role = "AXGroup";
    std::optional<std::string> subrole{};
    std::optional<std::string> identifier{};
    std::optional<std::string> title{};
    std::optional<std::string> value{};
    std::optional<Platform::Rect> frame{};
    std::vector<std::string> actions{};
    bool settable = false;
    std::vector<ElementNode> children{};

    operator ElementNode() const {
        return ElementNode(ref, role, subrole, identifier, title, value, frame, actions, settable, children);
    }
};

inline Platform::Rect rect(double x, double y, double width, double height) {
    return Platform::Rect{{x, y}, {width, height}};
}

} // namespace kestrio::TestSupport
