#pragma once

#include <string>

namespace kestrio {

// One watched property of one element that differs between two snapshots, as short texts such as
// value:"1" or frame:[120×24]@(300,85).
struct ChangedField {
    std::string ref;
    std::string was;
    std::string now;

    friend bool operator==(const ChangedField&, const ChangedField&) = default;
};

} // namespace kestrio
