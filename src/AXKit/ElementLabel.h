#pragma once

#include "AXKit/AXElement.h"

#include <optional>
#include <string>

namespace kestrio {

// The text an element is known by: the first of its title, description and help that is present
// and not empty.
inline std::optional<std::string> elementLabel(const AXElement::SnapshotAttributes& attributes) {
    for (const auto* text : {&attributes.title, &attributes.axDescription, &attributes.help}) {
        if (*text && !(*text)->empty()) {
            return *text;
        }
    }
    return std::nullopt;
}

} // namespace kestrio
